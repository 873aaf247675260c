/*
 * Turns SFEN text into 81 cell codes and 24 hand counts, or into -1 with a reason. ReadSfen strips
 * the optional prefix and judges what follows the position; ReadSfenPosition adds CheckSfenRules
 * to ReadSfenFields, which runs ReadBoard, the side letter, ReadHands and CheckCounts in that
 * order. The field readers move the caller's text pointer only on success. ReadBoard and ReadHands
 * add to one shared totals array, which CheckCounts can judge only after both have run.
 */
#include "problem/sfen.h"

#include <cstdio>
#include <cstring>

#include "board/piece_limits.h"

namespace {

constexpr int PAWN = 1;
constexpr int LANCE = 2;
constexpr int KNIGHT = 3;
constexpr int KING = 8;
// Equal to KING without a clash: golds and kings are never promoted, so promoted codes run from 9
// to 15 and 8 stays the king. A promoted gote pawn is 1 + 8 + 16 = 25.
constexpr int PROMOTED = 8;
constexpr int GOTE_COLOUR = 16;
// The most of one kind any hand can hold: the pawns.
constexpr int MAX_HAND_COUNT = PieceCountLimit[PAWN];
const char* const KIND_NAME[9] = {"",      "pawns",   "lances", "knights", "silvers",
                                  "golds", "bishops", "rooks",  "kings"};
// Indexed by kind, and only for the three kinds that CheckSfenRules lets past its first test.
const char* const PIECE_NAME[4] = {"", "pawn", "lance", "knight"};
const char* const COLOUR_NAME[2] = {"sente", "gote"};

// Line ends are not blanks here, so one left on the text counts as a stray character.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// Kind code (pawn 1 to rook 7, king 8) of an SFEN letter in either case, 0 if none.
int KindOfLetter(char letter) {
    static const char letters[] = "plnsgbrk";  // kinds 1 to 8
    // Setting bit 0x20 folds upper case onto lower: 'P' and 'p' both match at index 0 and give
    // kind 1.
    const char* at = letter == 0 ? nullptr : strchr(letters, letter | 0x20);
    return at == nullptr ? 0 : int(at - letters) + 1;
}

bool IsGoteLetter(char letter) {
    return letter >= 'a' && letter <= 'z';
}

// Consumes word at *p when it is there, followed by at least one blank.
bool TakeWord(const char** p, const char* word) {
    const size_t n = strlen(word);
    // The character at n is looked at only after all n characters matched, so a shorter text is
    // not read past its NUL.
    if (strncmp(*p, word, n) != 0 || !IsBlank((*p)[n])) return false;
    *p = SkipBlanks(*p + n);
    return true;
}

// Returns -1 so that callers can fail in one statement; a format without %d simply ignores value.
int Fail(char reason[SFEN_REASON_SIZE], const char* format, int value = 0) {
    snprintf(reason, SFEN_REASON_SIZE, format, value);
    return -1;
}

// The board field: nine ranks from rank 1, each written from file 9 to file 1.
int ReadBoard(const char** text, unsigned char cells[81], int totals[9],
              char reason[SFEN_REASON_SIZE]) {
    const char* p = *text;
    for (int rank = 1; rank <= 9; ++rank) {
        if (rank > 1) {
            if (*p != '/')
                return Fail(reason, "board: rank %d missing (nine ranks separated by '/')", rank);
            ++p;
        }
        int file = 0;  // squares of the rank filled so far
        while (*p != '/' && *p != 0 && !IsBlank(*p)) {
            if (*p >= '1' && *p <= '9') {
                // A digit only advances file, since ReadSfenFields has already zeroed the cells.
                // In "8k" the 8 skips to index 8, where the gote king is stored as 8 + 16 = 24.
                file += *p++ - '0';
                if (file > 9)
                    return Fail(reason, "board: rank %d holds more than nine squares", rank);
                continue;
            }
            const bool promoted = *p == '+';
            if (promoted) ++p;
            const int kind = KindOfLetter(*p);
            if (kind == 0)
                return Fail(reason, "board: rank %d has a character that is no piece", rank);
            if (promoted && (kind == 5 || kind == KING))
                return Fail(reason, "board: rank %d promotes a gold or a king", rank);
            // Must come before the store: a tenth piece would land in the next rank, or past the
            // array on rank 9.
            if (file == 9) return Fail(reason, "board: rank %d holds more than nine squares", rank);
            cells[(rank - 1) * 9 + file++] = static_cast<unsigned char>(
                kind + (promoted ? PROMOTED : 0) + (IsGoteLetter(*p) ? GOTE_COLOUR : 0));
            // Promoted pieces count under their unpromoted kind, because the limits are per
            // physical piece.
            ++totals[kind];
            ++p;
        }
        if (file != 9) return Fail(reason, "board: rank %d holds fewer than nine squares", rank);
    }
    if (*p == '/') return Fail(reason, "board: more than nine ranks");
    *text = p;
    return 0;
}

// The hand field: "-", or counts and letters such as "2Pr" (upper case sente's, lower gote's).
int ReadHands(const char** text, int hands[24], int totals[9], char reason[SFEN_REASON_SIZE]) {
    const char* p = *text;
    if (*p == '-') {
        *text = p + 1;
        return 0;
    }
    if (*p == 0 || IsBlank(*p)) return Fail(reason, "hands missing (write '-' for none)");
    while (*p != 0 && !IsBlank(*p)) {
        int count = 1;
        if (*p >= '0' && *p <= '9') {
            count = 0;
            // Two digits at most: no hand holds more than eighteen of a kind.
            for (int digits = 0; *p >= '0' && *p <= '9'; ++digits, ++p) {
                // Stops at the third digit, so count never exceeds 99 before the range test below.
                if (digits == 2) return Fail(reason, "hands: a count above %d", MAX_HAND_COUNT);
                count = count * 10 + (*p - '0');
            }
            if (count < 1 || count > MAX_HAND_COUNT)
                return Fail(reason, "hands: a count not from 1 to %d", MAX_HAND_COUNT);
        }
        // A count with no letter after it ends up here on a blank or the NUL, which gives kind 0
        // and is refused.
        const int kind = KindOfLetter(*p);
        if (kind == 0 || kind == KING)
            return Fail(reason, "hands: a character that is no hand piece");
        // Adds rather than assigns, so a repeated letter accumulates. "2Pr" puts 2 in hands[1] and
        // 1 in hands[23].
        hands[(IsGoteLetter(*p) ? GOTE_COLOUR : 0) + kind] += count;
        totals[kind] += count;
        ++p;
    }
    *text = p;
    return 0;
}

// Ranks counted from the colour's own far edge: 1 is its last rank.
int FarRank(int rank, bool gote) {
    return gote ? 10 - rank : rank;
}

// The limits of kinds and kings, once the fields are read.
int CheckCounts(const unsigned char cells[81], const int totals[9],
                char reason[SFEN_REASON_SIZE]) {
    for (int kind = 1; kind <= KING; ++kind)
        if (totals[kind] > PieceCountLimit[kind]) {
            snprintf(reason, SFEN_REASON_SIZE, "more than %d %s", PieceCountLimit[kind],
                     KIND_NAME[kind]);
            return -1;
        }
    // The totals do not tell whose the kings are, so each colour is counted here. Having no king
    // at all is accepted.
    int kings[2] = {};
    for (int i = 0; i < 81; ++i)
        if ((cells[i] & ~GOTE_COLOUR) == KING && ++kings[cells[i] >> 4] > 1) {
            snprintf(reason, SFEN_REASON_SIZE, "two %s kings", COLOUR_NAME[cells[i] >> 4]);
            return -1;
        }
    return 0;
}

}  // namespace

bool IsSfenBlankLine(const char* text) {
    const char* p = SkipBlanks(text);
    return *p == 0 || *p == '#';
}

bool CheckSfenRules(const unsigned char cells[81], char reason[SFEN_REASON_SIZE]) {
    for (int file = 1; file <= 9; ++file) {
        // Restarts on each file, which is why files form the outer loop.
        bool pawn[2] = {};
        for (int rank = 1; rank <= 9; ++rank) {
            const int code = cells[(rank - 1) * 9 + (9 - file)];
            // Only the colour bit is removed, so a promoted pawn is kind 9 and escapes both rules;
            // an empty square gives 0.
            const int kind = code & ~GOTE_COLOUR, colour = code >> 4;
            if (kind != PAWN && kind != LANCE && kind != KNIGHT) continue;
            const int far = FarRank(rank, colour != 0);
            if (far == 1 || (kind == KNIGHT && far == 2)) {
                snprintf(reason, SFEN_REASON_SIZE, "the %s %s on %d%c can never move",
                         COLOUR_NAME[colour], PIECE_NAME[kind], file, 'a' + rank - 1);
                return false;
            }
            if (kind == PAWN && pawn[colour]) {
                snprintf(reason, SFEN_REASON_SIZE, "two unpromoted %s pawns on file %d",
                         COLOUR_NAME[colour], file);
                return false;
            }
            if (kind == PAWN) pawn[colour] = true;
        }
    }
    return true;
}

int ReadSfenFields(const char* text, unsigned char cells[81], int hands[24], const char** end,
                   char reason[SFEN_REASON_SIZE]) {
    // The sizes are spelled out because array parameters are pointers, so sizeof would not give
    // the array's size.
    memset(cells, 0, 81);
    memset(hands, 0, 24 * sizeof(int));
    reason[0] = 0;
    int totals[9] = {};
    const char* p = SkipBlanks(text);
    if (ReadBoard(&p, cells, totals, reason) < 0) return -1;
    p = SkipBlanks(p);
    // p[1] is read only when *p is b or w, so never beyond the terminating NUL.
    if ((*p != 'b' && *p != 'w') || (p[1] != 0 && !IsBlank(p[1])))
        return Fail(reason, "side to move missing (b or w after the board)");
    const int side = *p == 'w' ? GOTE_COLOUR : 0;
    p = SkipBlanks(p + 1);
    if (ReadHands(&p, hands, totals, reason) < 0) return -1;
    if (CheckCounts(cells, totals, reason) < 0) return -1;
    *end = p;
    return side;
}

int ReadSfenPosition(const char* text, unsigned char cells[81], int hands[24], const char** end,
                     char reason[SFEN_REASON_SIZE]) {
    const int side = ReadSfenFields(text, cells, hands, end, reason);
    // The rules run only on a fully read board, as a failed read may leave the cells partly
    // filled.
    if (side < 0 || !CheckSfenRules(cells, reason)) return -1;
    return side;
}

int ReadSfen(const char* text, unsigned char cells[81], int hands[24],
             char reason[SFEN_REASON_SIZE]) {
    const char* p = SkipBlanks(text);
    // Both results are ignored because each word is optional; a word that does not match leaves p
    // where it was.
    TakeWord(&p, "position");
    TakeWord(&p, "sfen");
    // p can be both input and end: the text pointer is passed by value, and *end is written only
    // once every field has been accepted.
    const int side = ReadSfenPosition(p, cells, hands, &p, reason);
    if (side < 0) return -1;
    p = SkipBlanks(p);
    // The move count is skipped as digits and never converted, so its length cannot overflow
    // anything.
    if (*p >= '0' && *p <= '9') {
        while (*p >= '0' && *p <= '9') ++p;
        p = SkipBlanks(p);
    }
    if (*p != 0) return Fail(reason, "text after the position");
    return side;
}
