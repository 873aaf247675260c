#include "mate_line.h"

#include <fstream>
#include <sstream>

#include "board/shogi.h"
#include "board/usi_move.h"
#include "sfen.h"

bool LineMates(const std::string& sfen, const std::vector<std::string>& moves, std::string* why,
               bool dropsLeft) {
    unsigned char cells[81];
    int hands[24];
    int side;
    if (!SfenToDiagram(sfen.c_str(), cells, hands, &side)) {
        *why = "bad sfen";
        return false;
    }
    Board board(cells, hands);
    const int attacker = side;
    for (size_t i = 0; i < moves.size(); ++i) {
        Te te;
        if (!UsiToTe(board, side, moves[i].c_str(), &te)) {
            *why = "ply " + std::to_string(i + 1) + " " + moves[i] + " is not legal";
            return false;
        }
        board.Move(side, te);
        side ^= GOTE;
        if (side != attacker && !board.InCheck(side)) {
            *why = "ply " + std::to_string(i + 1) + " " + moves[i] + " is not a check";
            return false;
        }
    }
    Te replies[MAX_MOVES];
    if (side == attacker || !board.InCheck(side)) {
        *why = "the line does not end with a check";
        return false;
    }
    const int count = board.GenMoves(side, replies);
    for (int i = 0; i < count; ++i) {
        if (!dropsLeft || !replies[i].IsDrop()) {
            *why = "the line ends without mate";
            return false;
        }
    }
    return true;
}
