// The kanji diagram, the letter diagram and the ten-byte move text.
#include "base/output.h"
#include "shogi.h"

// Turns a position or a move into text without changing the board. Both diagrams walk ban from
// rank 1 down with file 9 on the left, and both unpack the hands through HandDisplayOrder. Move
// text sends its squares through MapSquare, which can mirror them, while the diagrams keep the
// stored orientation.
const char* const KanjiNumeral[19] = {"〓",   "一",   "二",   "三",   "四",   "五",   "六",
                                      "七",   "八",   "九",   "十",   "十一", "十二", "十三",
                                      "十四", "十五", "十六", "十七", "十八"};
const char* const WideDigit[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};

namespace {

// Hand kinds in display order, rook first.
constexpr int HandDisplayOrder[7] = {HI, KA, KI, GI, KE, KY, FU};
// Indexed by hand kind, pawn 1 to rook 7; entry 0 only fills the gap.
const char* const HandKindKanji[8] = {"", "歩", "香", "桂", "銀", "金", "角", "飛"};
constexpr char HandKindLetter[8] = {0, 'P', 'L', 'N', 'S', 'G', 'B', 'R'};

void PrintHandText(Mochigoma hand) {
    char text[HAND_TEXT_SIZE];
    HandKanjiText(hand, text, sizeof(text));
    Print("%s", text);
}

// Repeats the letter once per piece, so three pawns give PPP and an empty hand prints nothing.
void PrintHandLetters(Mochigoma hand) {
    for (int kind : HandDisplayOrder)
        for (int n = HandCount(hand, kind); n > 0; --n) Print("%c", HandKindLetter[kind]);
}

}  // namespace

// A square is file * 16 + rank. For 0x76, orientation 1 mirrors files (0x36), 2 turns the board
// half round (0x34) and 3 mirrors ranks (0x74). Each mapping undoes itself.
int MapSquare(int sq, int orientation) {
    int file = SquareFile(sq), rank = SquareRank(sq);
    switch (orientation) {
        case 1: return MakeSquare(10 - file, rank);
        case 2: return 0xAA - sq;
        case 3: return MakeSquare(file, 10 - rank);
        default: return sq;
    }
}

void HandKanjiText(Mochigoma hand, char* out, size_t size) {
    // With no room even for the terminator, out must stay untouched.
    if (size == 0) return;
    out[0] = '\0';
    if (hand == 0) {
        snprintf(out, size, "%s", "なし");
        return;
    }
    size_t used = 0;
    for (int kind : HandDisplayOrder) {
        int n = HandCount(hand, kind);
        if (n < 1) continue;
        // Counts beyond the numeral table cannot come from a legal hand; show them as 〓.
        int written = snprintf(out + used, size - used, "%s%s　", HandKindKanji[kind],
                               n >= 2 ? KanjiNumeral[n <= 18 ? n : 0] : "");
        // snprintf returns the length it wanted, so a result equal to the space left already means
        // truncation.
        if (written < 0 || size_t(written) >= size - used) {
            out[used] = '\0';  // cut after the last whole kind, never inside a character
            return;
        }
        used += size_t(written);
    }
}

void Board::PrintKanji() const {
    Print("+:%08X\n", handS);
    Print("-:%08X\n", handG);
    Print("後手の持駒：");
    PrintHandText(handG);
    Print("\n");
    Print(" ");
    for (int file = 9; file >= 1; --file) Print(" %s", WideDigit[file]);
    Print("\n");
    Print("+---------------------------+\n");
    for (int rank = 1; rank <= 9; ++rank) {
        Print("|");
        for (int file = 9; file >= 1; --file) {
            int code = ban[MakeSquare(file, rank)];
            // move.cpp prints this diagram just before aborting on inconsistent tables, so a code
            // past the name table must not index it.
            Print("%s", code < 32 ? KanjiCellName[code] : " 〓");
        }
        Print("|%s\n", KanjiNumeral[rank]);
    }
    Print("+---------------------------+\n");
    Print("先手の持駒：");
    PrintHandText(handS);
    Print("\n");
}

void Board::PrintLetters() const {
    Print(" ");
    for (int file = 9; file >= 1; --file) Print(" %d", file);
    Print("\n");
    // Eighteen dashes span nine cells of two columns.
    Print("+------------------+\n");
    for (int rank = 1; rank <= 9; ++rank) {
        Print("|");
        for (int file = 9; file >= 1; --file) {
            int code = ban[MakeSquare(file, rank)];
            Print("%s", code < 32 ? LetterCellName[code] : "==");
        }
        Print("|%d\n", rank);
    }
    Print("+------------------+\n");
    Print("+:");
    PrintHandLetters(handS);
    Print("\n");
    Print("-:");
    PrintHandLetters(handG);
    Print("\n");
}

// The parts fill text[11]: 2 bytes for the target, 2 for the piece, 4 for the origin or drop mark,
// 2 for promotion or padding, then the terminator.
void Te::Text(char text[11], int orientation) const {
    int origin = from();
    char* p = text;
    // Fields are masked to one byte, so every piece below is exactly as wide as written.
    p += snprintf(p, 3, "%02x", MapSquare(to(), orientation) & 0xFF);
    p += snprintf(p, 3, "%2s", MoveTextName[piece()]);
    if (promote()) p += snprintf(p, 3, "%s", "成");
    // Generated drops leave the origin field 0 and so take the other branch.
    if (origin >= 8)
        p += snprintf(p, 5, "(%02x)", MapSquare(origin, orientation) & 0xFF);
    else
        p += snprintf(p, 5, "%s", "打　");
    // Pads where a promotion mark would have added width, keeping move lists aligned.
    if (!promote()) snprintf(p, 3, "%s", "　");
}

void Te::Print(FILE* out, int orientation) const {
    char text[11];
    Text(text, orientation);
    FPrint(out, "%s", text);
}
