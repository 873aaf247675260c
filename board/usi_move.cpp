// USI move text and SFEN: plain text over the square and piece codes.
#include "usi_move.h"

#include <cstdio>
#include <cstring>

namespace {

// By unpromoted kind 1-8; a promoted kind k uses the letter of k - 8 after a '+'.
constexpr char KindLetter[9] = {0, 'P', 'L', 'N', 'S', 'G', 'B', 'R', 'K'};
// Hand kinds in SFEN order, rook first.
constexpr int SfenHandOrder[7] = {HI, KA, KI, GI, KE, KY, FU};

// Writes exactly two characters and no NUL, so the caller's buffer must already hold zeros after
// them. File 7, rank 7 gives "7g".
bool SquareText(int sq, char* out) {
    if (!IsBoardSquare(sq)) return false;
    out[0] = char('0' + SquareFile(sq));
    out[1] = char('a' + SquareRank(sq) - 1);
    return true;
}

// The square of two characters such as "7g"; 0 when they name none.
int ParseSquare(const char* p) {
    if (p[0] < '1' || p[0] > '9' || p[1] < 'a' || p[1] > 'i') return 0;
    return MakeSquare(p[0] - '0', p[1] - 'a' + 1);
}

// The loop ends at HI, so "K" gives 0 because a king is never in hand. Lower-case letters give 0
// as well, since the table holds capitals.
int DropKind(char letter) {
    for (int kind = FU; kind <= HI; ++kind)
        if (KindLetter[kind] == letter) return kind;
    return 0;
}

// Appends text at out[*used], keeping the NUL in bounds; false once it does not fit.
bool Append(char* out, size_t size, size_t* used, const char* text) {
    size_t n = strlen(text);
    // Equality is refused too, because the NUL needs a byte: with 3 bytes used and 1 to add, size
    // 5 fits and size 4 does not.
    if (*used + n >= size) return false;
    memcpy(out + *used, text, n + 1);
    *used += n;
    return true;
}

bool AppendPiece(char* out, size_t size, size_t* used, int code) {
    int kind = PieceKindOf(code);
    char text[3] = {0, 0, 0};
    char* p = text;
    if (IsPromoted(code)) {
        *p++ = '+';
        // Brings a promoted kind back to its base letter: 9 becomes 1, written "+P" for sente and
        // "+p" for gote.
        kind -= 8;
    }
    // Keeps the index inside KindLetter; entry 0 is a NUL and would silently drop the piece from
    // the text.
    if (kind < 1 || kind > 8) return false;
    *p = PieceSide(code) == GOTE ? char(KindLetter[kind] - 'A' + 'a') : KindLetter[kind];
    return Append(out, size, used, text);
}

bool AppendHand(char* out, size_t size, size_t* used, Mochigoma hand, bool gote) {
    for (int kind : SfenHandOrder) {
        int n = HandCount(hand, kind);
        if (n < 1) continue;
        char text[8];
        char letter = gote ? char(KindLetter[kind] - 'A' + 'a') : KindLetter[kind];
        // A single piece is written without a count, so two rooks and one pawn give "2RP".
        if (n > 1)
            snprintf(text, sizeof(text), "%d%c", n, letter);
        else
            snprintf(text, sizeof(text), "%c", letter);
        if (!Append(out, size, used, text)) return false;
    }
    return true;
}

bool WriteSfen(const Board& board, int side, char* out, size_t size) {
    size_t used = 0;
    for (int rank = 1; rank <= 9; ++rank) {
        if (rank > 1 && !Append(out, size, &used, "/")) return false;
        int empty = 0;
        for (int file = 9; file >= 1; --file) {
            int code = board.ban[MakeSquare(file, rank)];
            if (code == EMPTY) {
                // Empty squares are only counted here; the digit is written when a piece or the
                // end of the rank closes the run. Eight empty squares and a gote king on file 1
                // give "8k", and a bare rank gives "9". A run never exceeds 9, so one digit is
                // enough.
                ++empty;
                continue;
            }
            if (empty > 0) {
                char run[2] = {char('0' + empty), 0};
                if (!Append(out, size, &used, run)) return false;
                empty = 0;
            }
            if (!IsPieceCode(code) || !AppendPiece(out, size, &used, code)) return false;
        }
        if (empty > 0) {
            char run[2] = {char('0' + empty), 0};
            if (!Append(out, size, &used, run)) return false;
        }
    }
    if (!Append(out, size, &used, side == GOTE ? " w " : " b ")) return false;
    // "-" stands for both hands together; when just one is empty, AppendHand adds nothing for it.
    if (board.handS == 0 && board.handG == 0) {
        if (!Append(out, size, &used, "-")) return false;
    } else if (!AppendHand(out, size, &used, board.handS, false) ||
               !AppendHand(out, size, &used, board.handG, true)) {
        return false;
    }
    return Append(out, size, &used, " 1");
}

}  // namespace

bool TeToUsi(Te te, char* out, size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    // The move is built here and copied out only when complete, so every failure leaves out empty.
    // The zero fill also supplies the NUL that SquareText does not write.
    char text[USI_MOVE_SIZE] = {};
    if (te.IsDrop()) {
        int kind = PieceKindOf(te.piece());
        if (kind < FU || kind > HI) return false;
        text[0] = KindLetter[kind];
        text[1] = '*';
        if (!SquareText(te.to(), text + 2)) return false;
    } else {
        if (!SquareText(te.from(), text) || !SquareText(te.to(), text + 2)) return false;
        if (te.promote()) text[4] = '+';
    }
    if (strlen(text) + 1 > size) return false;
    memcpy(out, text, strlen(text) + 1);
    return true;
}

bool UsiToTe(const Board& board, int side, const char* text, Te* te) {
    // Counting stops at 6, a length that neither form below accepts, so overlong text is refused
    // without being scanned to its end.
    return UsiToTe(board, side, text, strnlen(text, USI_MOVE_SIZE), te);
}

bool UsiToTe(const Board& board, int side, const char* text, size_t n, Te* te) {
    if (side != SENTE && side != GOTE) return false;
    int from = 0, to = 0, dropKind = 0, promote = 0;
    // Drops are tested first because "P*5e" is four bytes long, like a plain move. Checking n
    // before indexing keeps reads within the given length, as the text may have no NUL.
    if (n == 4 && text[1] == '*') {
        dropKind = DropKind(text[0]);
        to = ParseSquare(text + 2);
        if (dropKind == 0 || to == 0) return false;
    } else if (n == 4 || (n == 5 && text[4] == '+')) {
        from = ParseSquare(text);
        to = ParseSquare(text + 2);
        promote = n == 5;
        if (from == 0 || to == 0) return false;
    } else {
        return false;
    }
    Te moves[MAX_MOVES];
    // The text names only squares, promotion or a dropped kind, so the full move is taken from the
    // generated list, which also rejects illegal ones.
    int count = board.GenMoves(side, moves);
    for (int i = 0; i < count; ++i) {
        const Te m = moves[i];
        bool match =
            dropKind != 0
                ? m.IsDrop() && m.to() == to && PieceKindOf(m.piece()) == dropKind
                : !m.IsDrop() && m.from() == from && m.to() == to && m.promote() == promote;
        if (match) {
            *te = m;
            return true;
        }
    }
    return false;
}

bool BoardToSfen(const Board& board, int side, char* out, size_t size) {
    if (size == 0) return false;
    if (WriteSfen(board, side, out, size)) return true;
    // WriteSfen appends piece by piece, so a failure can leave the start of a position in out; it
    // is cleared so that the fragment cannot pass for a result.
    out[0] = '\0';
    return false;
}
