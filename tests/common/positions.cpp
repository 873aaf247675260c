/*
 * Builds a Board by way of cell and hand arrays from either source; on failure ok stays false and
 * the board keeps its default.
 */
#include "positions.h"

#include <cstdio>

#include "problem/reader.h"
#include "sfen.h"

TestPosition PositionFromSfen(const std::string& sfen) {
    TestPosition p;
    unsigned char cells[81];
    int hands[24];
    p.ok = SfenToDiagram(sfen.c_str(), cells, hands, &p.side);
    if (p.ok) p.board = Board(cells, hands);
    return p;
}

TestPosition PositionFromMal(const std::string& path) {
    TestPosition p;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return p;
    unsigned char cells[81];
    int hands[24];
    const int side = ReadProblem(f, cells, hands);
    fclose(f);
    // The result doubles as the side to move, so 0 is a success.
    if (side < 0) return p;
    p.ok = true;
    p.side = side;
    p.board = Board(cells, hands);
    return p;
}
