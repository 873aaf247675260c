/*
 * Turns USI text into a Board and moves, and moves back into text. ParsePositionCommand picks the
 * SFEN, has ReadSfen fill plain arrays, builds the Board from them and plays the listed moves. The
 * readers pass a cursor along the text and return null once a message is in the error buffer, so
 * each stage starts where the last one stopped. Legality of moves comes from Board::GenMoves:
 * UsiTextToTe and CheckMatingLine only look for a match in the generated list.
 */
#include "position.h"

#include <cstdio>
#include <cstring>

const char* const USI_STARTPOS_SFEN =
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

namespace {

// Pieces of each kind in a game (by kind, pawn..rook), promoted ones counted as their kind.
constexpr int KindTotal[8] = {0, 18, 4, 4, 4, 4, 2, 2};
// Index 0 is a placeholder: LetterKind starts at FU, so the NUL at the end of a text gives kind 0
// instead of matching this entry.
constexpr char KindLetter[9] = {0, 'P', 'L', 'N', 'S', 'G', 'B', 'R', 'K'};

// The kind of an SFEN letter of either case, 0 if none.
int LetterKind(char letter) {
    const char upper = letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter;
    for (int kind = FU; kind <= OU; ++kind)
        if (KindLetter[kind] == upper) return kind;
    return 0;
}

bool IsLowerLetter(char c) {
    return c >= 'a' && c <= 'z';
}

const char* SkipSpaces(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

size_t TokenLength(const char* p) {
    size_t n = 0;
    while (p[n] != '\0' && p[n] != ' ' && p[n] != '\t') ++n;
    return n;
}

// Tokens are not NUL-terminated, so the lengths must agree before the bytes are compared; "start"
// does not pass for "startpos".
bool TokenIs(const char* p, size_t length, const char* word) {
    return length == strlen(word) && memcmp(p, word, length) == 0;
}

// The board part: nine ranks from rank 1, each from file 9 to file 1.
const char* ReadCells(const char* p, unsigned char cells[81], char error[USI_ERROR_MAX]) {
    for (int rank = 0; rank < 9; ++rank) {
        // Here the 0-based rank equals the number of ranks already read, which is also the 1-based
        // number of the rank just finished. A leftover character means that rank ran past nine
        // squares.
        if (rank > 0 && *p != '/') {
            if (*p == ' ' || *p == '\0')
                snprintf(error, USI_ERROR_MAX, "sfen: %d ranks, not 9", rank);
            else
                snprintf(error, USI_ERROR_MAX, "sfen: rank %d does not have 9 squares", rank);
            return nullptr;
        }
        if (rank > 0) ++p;
        int column = 0;
        // Stopping at column 9 keeps the write below inside cells. A digit can still overshoot:
        // "P9" gives 1 + 9 = 10, which the test after the loop refuses.
        while (column < 9 && *p != '/' && *p != ' ' && *p != '\0') {
            if (*p >= '1' && *p <= '9') {
                column += *p++ - '0';
                continue;
            }
            const bool promoted = *p == '+';
            if (promoted) ++p;
            const int kind = LetterKind(*p);
            // Gold and king have no promoted form, so "+G" and "+K" are refused. A "+" at the end
            // of the text lands here too, with kind 0.
            if (kind == 0 || (promoted && (kind == KI || kind == OU))) {
                // A NUL is shown as a space, since printing it with %c would end the message
                // early.
                snprintf(error, USI_ERROR_MAX, "sfen: bad piece '%s%c' on rank %d",
                         promoted ? "+" : "", *p ? *p : ' ', rank + 1);
                return nullptr;
            }
            const int code = kind + (promoted ? PROMOTED_BIT : 0) + (IsLowerLetter(*p) ? GOTE : 0);
            ++p;
            cells[rank * 9 + column++] = uint8_t(code);
        }
        if (column != 9) {
            snprintf(error, USI_ERROR_MAX, "sfen: rank %d does not have 9 squares", rank + 1);
            return nullptr;
        }
    }
    if (*p != ' ') {
        snprintf(error, USI_ERROR_MAX, "sfen: more than 9 ranks, or no side to move");
        return nullptr;
    }
    return p;
}

// The hands: "-" or counted letters, "2P" or "S"; upper case sente, lower case gote.
const char* ReadHands(const char* p, int hands[24], char error[USI_ERROR_MAX]) {
    // Only the dash is consumed; ReadSfen then checks that a blank or the end follows, which
    // refuses "-P".
    if (*p == '-') return p + 1;
    if (*p == ' ' || *p == '\0') {
        snprintf(error, USI_ERROR_MAX, "sfen: no hands (write - for none)");
        return nullptr;
    }
    while (*p != '\0' && *p != ' ' && *p != '\t') {
        int count = 1;
        if (*p >= '0' && *p <= '9') {
            count = 0;
            // Two digits at most: no hand holds more than 18 of a kind.
            for (int digits = 0; *p >= '0' && *p <= '9'; ++digits, ++p) {
                if (digits == 2) {
                    snprintf(error, USI_ERROR_MAX, "sfen: hand count too large");
                    return nullptr;
                }
                count = count * 10 + (*p - '0');
            }
        }
        const int kind = LetterKind(*p);
        // "18P" arrives here with count 1 * 10 + 8 = 18. An explicit zero such as "0P" is refused,
        // as are kings and a number with no letter after it.
        if (kind == 0 || kind == OU || count == 0) {
            snprintf(error, USI_ERROR_MAX, "sfen: bad hand piece '%c'", *p ? *p : ' ');
            return nullptr;
        }
        // Counts add up, so "PP" means the same as "2P"; the caller must pass hands zeroed. Totals
        // are checked later, in CheckDiagram.
        hands[(IsLowerLetter(*p) ? GOTE : SENTE) + kind] += count;
        ++p;
    }
    return p;
}

// Refuses diagrams the board core cannot hold or that no game can reach by its rules.
bool CheckDiagram(const unsigned char cells[81], const int hands[24], char error[USI_ERROR_MAX]) {
    int total[8] = {};
    int kings[2] = {};
    // Both hands go in first and the board is added below, so the limit covers a kind wherever its
    // pieces are.
    for (int kind = FU; kind <= HI; ++kind) total[kind] = hands[kind] + hands[GOTE + kind];
    for (int file = 1; file <= 9; ++file) {
        int pawns[2] = {};
        for (int rank = 1; rank <= 9; ++rank) {
            // Same layout as ReadCells, which stores file 9 first: 7g is (7 - 1) * 9 + (9 - 7) =
            // 56.
            const int code = cells[(rank - 1) * 9 + (9 - file)];
            if (code == EMPTY) continue;
            const int kind = PieceKindOf(code), colour = PieceSide(code) ? 1 : 0;
            if (kind == OU) {
                // Kings are counted apart because total and KindTotal end at the rook. Only a
                // second king is refused; a side with none passes.
                if (++kings[colour] > 1) {
                    snprintf(error, USI_ERROR_MAX, "sfen: two %s kings", colour ? "gote" : "sente");
                    return false;
                }
                continue;
            }
            ++total[HandKind(code)];
            // Ranks counted from the side's own far edge: 1 is the last rank.
            const int far = colour ? 10 - rank : rank;
            // For gote on rank 8, far is 10 - 8 = 2: a knight there is refused, while a pawn or
            // lance still has a square ahead.
            if (((kind == FU || kind == KY) && far == 1) || (kind == KE && far <= 2)) {
                snprintf(error, USI_ERROR_MAX, "sfen: the piece on %d%c can never move", file,
                         'a' + rank - 1);
                return false;
            }
            if (kind == FU && ++pawns[colour] > 1) {
                snprintf(error, USI_ERROR_MAX, "sfen: two %s pawns on file %d",
                         colour ? "gote" : "sente", file);
                return false;
            }
        }
    }
    for (int kind = FU; kind <= HI; ++kind) {
        // Eighteen pawns on the board and one in hand make 19, over the limit of 18. Fewer than
        // the full set is accepted.
        if (total[kind] > KindTotal[kind]) {
            snprintf(error, USI_ERROR_MAX, "sfen: %d pieces of kind %c, the game has %d",
                     total[kind], KindLetter[kind], KindTotal[kind]);
            return false;
        }
    }
    return true;
}

// Writes two characters and no NUL; the caller terminates the text. File 7, rank 7 becomes '7' and
// 'a' + 6 = 'g'.
void SquareText(int sq, char* text) {
    text[0] = char('0' + SquareFile(sq));
    text[1] = char('a' + SquareRank(sq) - 1);
}

// The square of "7g", or 0.
int TextSquare(const char* text) {
    if (text[0] < '1' || text[0] > '9' || text[1] < 'a' || text[1] > 'i') return 0;
    return MakeSquare(text[0] - '0', text[1] - 'a' + 1);
}

}  // namespace

bool ReadSfen(const char* sfen, unsigned char cells[81], int hands[24], int* side, const char** end,
              char error[USI_ERROR_MAX]) {
    // ReadCells writes only the squares that hold a piece and ReadHands adds to what is there, so
    // both arrays must start cleared.
    memset(cells, 0, 81);
    for (int i = 0; i < 24; ++i) hands[i] = 0;
    const char* p = ReadCells(SkipSpaces(sfen), cells, error);
    if (p == nullptr) return false;
    p = SkipSpaces(p);
    // The side must be a single letter with a blank after it, so text that ends at the side is
    // refused before the hands are read.
    if ((*p != 'b' && *p != 'w') || (p[1] != ' ' && p[1] != '\t')) {
        snprintf(error, USI_ERROR_MAX, "sfen: the side to move must be b or w");
        return false;
    }
    *side = *p == 'w' ? GOTE : SENTE;
    p = ReadHands(SkipSpaces(p + 1), hands, error);
    if (p == nullptr) return false;
    if (*p != '\0' && *p != ' ' && *p != '\t') {
        snprintf(error, USI_ERROR_MAX, "sfen: bad hands");
        return false;
    }
    if (!CheckDiagram(cells, hands, error)) return false;
    *end = p;
    return true;
}

bool ParsePositionCommand(const char* arguments, UsiPosition* out, char error[USI_ERROR_MAX]) {
    const char* p = SkipSpaces(arguments);
    size_t length = TokenLength(p);
    const char* sfen;
    if (TokenIs(p, length, "startpos")) {
        sfen = USI_STARTPOS_SFEN;
    } else if (TokenIs(p, length, "sfen")) {
        sfen = p + length;
    } else {
        snprintf(error, USI_ERROR_MAX, "position: expected startpos or sfen");
        return false;
    }
    unsigned char cells[81];
    int hands[24];
    const char* rest;
    if (!ReadSfen(sfen, cells, hands, &out->side, &rest, error)) return false;
    // ReadSfen ran over the constant, so its end pointer lies in that string and not in the
    // command. Reading resumes after the word "startpos".
    if (sfen == USI_STARTPOS_SFEN) rest = p + length;

    p = SkipSpaces(rest);
    length = TokenLength(p);
    // A number is accepted only after an SFEN. A move written without the word "moves" also begins
    // with a digit, and "7g7f" fails here as a bad move number.
    if (sfen != USI_STARTPOS_SFEN && length > 0 && p[0] >= '0' && p[0] <= '9') {
        // The move number: nothing depends on it.
        for (size_t i = 0; i < length; ++i) {
            if (p[i] < '0' || p[i] > '9') {
                snprintf(error, USI_ERROR_MAX, "sfen: bad move number");
                return false;
            }
        }
        p = SkipSpaces(p + length);
        length = TokenLength(p);
    }
    if (length > 0 && !TokenIs(p, length, "moves")) {
        // The token runs on into the rest of the command, so the precision both ends it and caps
        // what is quoted at 24 bytes.
        snprintf(error, USI_ERROR_MAX, "position: unexpected '%.*s'",
                 int(length < 24 ? length : 24), p);
        return false;
    }

    out->board = Board(cells, hands);
    out->plies = 0;
    // With that side in check, the side to move could simply take the king. One test before the
    // moves is enough, as those played later come from the legal move list.
    if (out->board.InCheck(out->side ^ GOTE)) {
        snprintf(error, USI_ERROR_MAX, "position: the side not to move is in check");
        return false;
    }
    if (length == 0) return true;
    // The step uses the length of the token just played. "moves" with nothing after it is accepted
    // and leaves plies at 0.
    for (p = SkipSpaces(p + length); *p != '\0'; p = SkipSpaces(p + length)) {
        length = TokenLength(p);
        Te te;
        if (!UsiTextToTe(out->board, out->side, p, length, &te)) {
            snprintf(error, USI_ERROR_MAX, "position: illegal move %.*s at ply %d",
                     int(length < 16 ? length : 16), p, out->plies + 1);
            return false;
        }
        out->board.Move(out->side, te);
        out->side ^= GOTE;
        ++out->plies;
    }
    return true;
}

// The length test comes first because text[1] to text[3] are read without further checks.
bool UsiTextToTe(const Board& board, int side, const char* text, size_t length, Te* te) {
    if (length != 4 && length != 5) return false;
    int from = 0, dropKind = 0;
    bool promote = false;
    if (text[1] == '*') {
        dropKind = LetterKind(text[0]);
        // Drops are written with a capital letter for either side and never promote, so "p*5e" and
        // "P*5e+" are refused.
        if (length != 4 || dropKind == 0 || dropKind == OU || IsLowerLetter(text[0])) return false;
    } else {
        from = TextSquare(text);
        if (from == 0) return false;
        if (length == 5) {
            if (text[4] != '+') return false;
            promote = true;
        }
    }
    // The destination starts at the third character in both forms, "7g7f" and "P*5e".
    const int to = TextSquare(text + 2);
    if (to == 0) return false;

    Te moves[MAX_MOVES];
    const int count = board.GenMoves(side, moves);
    for (int i = 0; i < count; ++i) {
        const Te m = moves[i];
        if (m.to() != to) continue;
        // Promotion must agree exactly: "8h2b" does not select the promoting move, and "8h2b+"
        // finds nothing when that move cannot promote.
        const bool match = dropKind != 0
                               ? m.IsDrop() && HandKind(m.piece()) == dropKind
                               : !m.IsDrop() && m.from() == from && (m.promote() != 0) == promote;
        if (match) {
            *te = m;
            return true;
        }
    }
    return false;
}

// Replays the line on a copy, so the caller's board is untouched. Each move is looked up by Id
// among the generated ones, which is what proves it legal.
int CheckMatingLine(const Board& start, int side, const Te* line, int length) {
    Board board = start;
    const int attacker = side;
    Te moves[MAX_MOVES];
    for (int ply = 0; ply < length; ++ply) {
        const int count = board.GenMoves(side, moves);
        int i = 0;
        while (i < count && moves[i].Id() != line[ply].Id()) ++i;
        if (i == count) return ply + 1;
        board.Move(side, moves[i]);
        side ^= GOTE;
        // side has already been flipped, so this is true just after the attacker's move. A move
        // that gives no check is reported as its own ply.
        if (side != attacker && !board.InCheck(side)) return ply + 1;
    }
    // A mate ends on the attacker's move, so a line of even length fails here: length 2 gives 3,
    // and an empty line gives 1.
    if (side == attacker || !board.InCheck(side) || board.GenMoves(side, moves) != 0)
        return length + 1;
    return 0;
}

// The longest result, "7g7f+", takes five characters and the NUL, which fills the buffer exactly.
void TeToUsiText(Te te, char text[USI_MOVE_TEXT_MAX]) {
    int n = 0;
    if (te.IsDrop()) {
        text[n++] = KindLetter[HandKind(te.piece())];
        text[n++] = '*';
    } else {
        SquareText(te.from(), text + n);
        n += 2;
    }
    SquareText(te.to(), text + n);
    n += 2;
    if (te.promote()) text[n++] = '+';
    text[n] = '\0';
}
