// Building a Board from a diagram: the only full computation of attacks, lines, pins and key.
#include <cstdlib>
#include <cstring>

#include "shogi.h"

namespace {

// Set-up stops the process: a diagram that cannot be placed is not a position.
[[noreturn]] void FailCell(int check, int sq, int code) {
    fprintf(stderr, "Error!:%s:%d:ban[0x%X] == 0x%X\n", "Shogi", check, sq, code);
    exit(-1);
}

[[noreturn]] void FailHand(int check, int kind) {
    fprintf(stderr, "Error!:%s:%d:%s\n", "Shogi", check, KanjiCellName[kind]);
    exit(-1);
}

// Check numbers of the board cells, by kind (code & 0x0F).
constexpr int CellCheck[16] = {0, 106, 112, 118, 124, 128, 134, 140, 0, 106, 112, 118, 124, 0, 134, 140};

int FreeNumber(const uint8_t knkind[41], int first, int last) {
    for (int n = first; n <= last; ++n)
        if (knkind[n] == 0) return n;
    return 0;
}

}  // namespace

Board::Board(const unsigned char cells[81], const int hands[24]) {
    // Zero everything first so that padding and wall-cell words are deterministic.
    memset(static_cast<void*>(this), 0, sizeof(*this));
    hashKey = 0;
    memset(ban.cell, WALL, sizeof(ban.cell));

    for (int rank = 1; rank <= 9; ++rank) {
        for (int file = 1; file <= 9; ++file) {
            int sq = MakeSquare(file, rank);
            int code = cells[(rank - 1) * 9 + (9 - file)];
            ban[sq] = uint8_t(code);
            if (code == EMPTY) continue;
            if (!IsPieceCode(code)) FailCell(149, sq, code);
            int kind = PieceKindOf(code);
            int n;
            if (kind == OU) {
                n = code == OU ? 1 : 2;
                if (knkind[n] != 0) FailCell(code == OU ? 143 : 146, sq, code);
            } else {
                n = FreeNumber(knkind, KnFirst[kind], KnLast[kind]);
                if (n == 0) FailCell(CellCheck[kind], sq, code);
            }
            knkind[n] = uint8_t(code);
            knpos[n] = uint8_t(sq);
            kn[sq] = uint8_t(n);
            hashKey ^= PieceKey[code][sq];
        }
    }

    handS = 0;
    handG = 0;
    for (int kind = FU; kind <= HI; ++kind) {
        handS += uint32_t(hands[kind]) << HandShift[kind];
        handG += uint32_t(hands[kind + 16]) << HandShift[kind];
    }

    for (int side = SENTE; side <= GOTE; side += GOTE) {
        int firstCheck = side == SENTE ? 171 : 179;
        for (int kind = FU; kind <= HI; ++kind) {
            for (int i = 0; i < hands[side + kind]; ++i) {
                int n = FreeNumber(knkind, KnFirst[kind], KnLast[kind]);
                if (n == 0) FailHand(firstCheck + kind, kind);
                knkind[n] = uint8_t(kind + side);
                knpos[n] = side == SENTE ? 1 : 2;
            }
        }
    }

    // Attack words: the same as adding every piece in file-major order.
    for (int file = 1; file <= 9; ++file)
        for (int rank = 1; rank <= 9; ++rank) AddKiki(MakeSquare(file, rank));

    // King lines and pins, from each king outward.
    for (int side = SENTE; side <= GOTE; side += GOTE) {
        int king = KingSquare(side);
        if (king == 0) continue;
        KikiArray& own = Kiki(side);
        const KikiArray& opponent = Kiki(side ^ GOTE);
        for (int j = 0; j < 8; ++j) {
            int away = -StepTable[j];
            uint32_t lineBit = 1u << (24 + j);
            int sq = king + away;
            for (; ban[sq] == EMPTY; sq += away) own[sq] |= lineBit;
            if (ban[sq] == WALL) continue;
            if (PieceSide(ban[sq]) == side && (opponent[sq] & (1u << (16 + j)))) pin[sq] = -away;
            for (; ban[sq] != WALL; sq += away) own[sq] |= lineBit;
        }
    }

    material = MaterialBalance();
}

int Board::MaterialBalance() const {
    int balance = 0;
    for (int n = 3; n <= 40; ++n) {
        int code = knkind[n];
        if (code == 0) continue;
        int value = PieceValue[PieceKindOf(code)];
        balance += PieceSide(code) == SENTE ? value : -value;
    }
    return balance;
}
