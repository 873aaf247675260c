// kazane_perft: leaf counts of the move tree of one position, depth 1 up to the given depth,
// with the time of each. The last ply is counted from GenMoves without making its moves.
//
//   kazane_perft <problem file | SFEN> <depth>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/perft.h"
#include "board/shogi.h"
#include "problem/reader.h"

namespace {

// Knows upper-case letters only, so callers fold case with Upper first and read the colour from
// the original letter. 0 means no piece and makes ParseSfen fail.
int SfenKind(char c) {
    switch (c) {
        case 'P':
            return FU;
        case 'L':
            return KY;
        case 'N':
            return KE;
        case 'S':
            return GI;
        case 'G':
            return KI;
        case 'B':
            return KA;
        case 'R':
            return HI;
        case 'K':
            return OU;
        default:
            return 0;
    }
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Board, side and hands of an SFEN; the move number may be left out. Returns the side, or -1.
int ParseSfen(const char* p, unsigned char cells[81], int hands[24]) {
    // Cells are filled rank by rank from file 9 down to file 1, the order the Board constructor
    // reads.
    memset(cells, 0, 81);
    memset(hands, 0, 24 * sizeof(int));
    for (int rank = 0; rank < 9; ++rank) {
        if (rank > 0 && *p++ != '/') return -1;
        int file = 0;
        // A run of empties can carry file past 9: "55" gives 10, which ends the loop and fails the
        // check below. Pieces are stored only while file < 9, so no write leaves the rank.
        while (file < 9) {
            if (*p >= '1' && *p <= '9') {
                file += *p++ - '0';
                continue;
            }
            bool promoted = *p == '+';
            if (promoted) ++p;
            int code = SfenKind(Upper(*p));
            // Gold and king have no promoted form. A '+' before a digit or '/' also fails here, as
            // kind 0.
            if (code == 0 || (promoted && (code == KI || code == OU))) return -1;
            if (promoted) code += PROMOTED_BIT;
            if (*p >= 'a' && *p <= 'z') code += GOTE;
            ++p;
            cells[rank * 9 + file++] = (unsigned char)code;
        }
        if (file != 9) return -1;
    }
    if (*p++ != ' ' || (*p != 'b' && *p != 'w')) return -1;
    int side = *p++ == 'w' ? GOTE : SENTE;
    // Without a hands field both hands stay empty, as zeroed above.
    if (*p == '\0') return side;
    if (*p++ != ' ') return -1;
    if (*p == '-') return side;
    while (*p && *p != ' ') {
        int n = 1;
        // The count precedes its letter: "2p" adds 2 to hands[GOTE + FU], a bare "p" adds 1.
        // Reading stops once n reaches 100, so a fourth digit in "1234P" is taken for a piece
        // letter and rejected.
        if (*p >= '0' && *p <= '9') {
            n = 0;
            while (*p >= '0' && *p <= '9' && n < 100) n = n * 10 + (*p++ - '0');
        }
        int kind = SfenKind(Upper(*p));
        if (kind == 0 || kind == OU) return -1;
        hands[(*p >= 'a' && *p <= 'z' ? GOTE : SENTE) + kind] += n;
        ++p;
    }
    return side;
}


}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: kazane_perft <problem file | SFEN> <depth>\n");
        return 2;
    }
    // Text that is not a number gives 0 and fails the range check.
    int depth = atoi(argv[2]);
    if (depth < 1 || depth > 12) {
        fprintf(stderr, "depth must be 1 to 12\n");
        return 2;
    }
    unsigned char cells[81];
    int hands[24];
    int side;
    // An argument that opens as a file is never tried as SFEN.
    if (FILE* f = fopen(argv[1], "rb")) {
        side = ReadProblem(f, cells, hands);
        fclose(f);
    } else {
        side = ParseSfen(argv[1], cells, hands);
    }
    if (side < 0) {
        fprintf(stderr, "%s: not a problem file or SFEN\n", argv[1]);
        return 1;
    }
    // Must precede the Board, whose constructor XORs PieceKey entries into its hash.
    FillPieceKey();
    Board board(cells, hands);
    // Perft takes back each move it makes, so one board serves every depth, and each time covers a
    // full search from the root.
    for (int d = 1; d <= depth; ++d) {
        auto start = std::chrono::steady_clock::now();
        uint64_t count = Perft(board, side, d);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        printf("perft(%d) = %llu  %.3fs  %.1f Mleaves/s\n", d, (unsigned long long)count, seconds,
               seconds > 0 ? count / seconds / 1e6 : 0.0);
        fflush(stdout);
    }
    return 0;
}
