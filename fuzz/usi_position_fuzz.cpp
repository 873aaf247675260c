// libFuzzer target for kazane-usi's position command: any bytes as its arguments. Besides the
// sanitizers it checks that an accepted position is one the board core can hold (the Board
// constructor ends the process on any other), that every legal move reads back from its text,
// and that a refusal comes with a message within its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/usi_move.h"
#include "usi/position.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool keys = false;
    if (!keys) {
        FillPieceKey();
        keys = true;
    }
    if (size > 8192) return 0;
    char text[8193];
    memcpy(text, data, size);
    text[size] = '\0';
    static UsiPosition position;
    char error[USI_ERROR_MAX + 8];
    memset(error, 'x', sizeof(error));
    if (!ParsePositionCommand(text, &position, error)) {
        Check(memchr(error, '\0', USI_ERROR_MAX) != nullptr);
        return 0;
    }
    Check(!position.board.InCheck(position.side ^ GOTE));
    Te moves[MAX_MOVES];
    const int count = position.board.GenMoves(position.side, moves);
    for (int i = 0; i < count; ++i) {
        char move[USI_MOVE_SIZE];
        Check(TeToUsi(moves[i], move, sizeof(move)));
        Te back;
        Check(UsiToTe(position.board, position.side, move, strlen(move), &back));
        Check(back.Id() == moves[i].Id());
    }
    return 0;
}
