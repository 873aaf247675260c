#include "problem/reader.h"

#include <cstdarg>
#include <cstring>

#include "board/piece_limits.h"
#include "problem/names.h"

namespace {

const int kLineSize = 512;

// One line of text as read: at most 511 bytes, cut at its first CR, LF or NUL.
struct Line {
    char buf[kLineSize];
    int len;
};

// Per-kind totals over board and both hands: 1..7 pawn..rook, 8 kings. For the report of a
// rejected file they also keep where a total first went over its limit and where a second
// king of one colour was placed on the board.
struct Totals {
    int count[9];
    int line;  // the line being parsed
    int over_kind, over_line;
    int board_kings[2];  // sente, gote
    int second_king_colour, second_king_line;
};

// The reader's position in the stream, counted in lines (pieces of a long line count as
// lines), and the first line whose bytes are no Shift_JIS text.
struct Source {
    FILE* stream;
    int line_no;
    int first_non_sjis;
};

// Reads the next piece of at most 511 bytes; a longer physical line comes in
// several pieces. Returns false at the end of the stream.
bool ReadLine(FILE* stream, Line* line) {
    if (!std::fgets(line->buf, kLineSize, stream)) return false;
    line->len = static_cast<int>(std::strcspn(line->buf, "\r\n"));
    line->buf[line->len] = '\0';
    return true;
}

// Whether the bytes can be Shift_JIS text: ASCII and half-width kana alone, a lead byte
// followed by a trail byte. A lead byte that ends a full piece may have its trail in the next.
bool IsShiftJis(const Line& line) {
    for (int i = 0; i < line.len; ++i) {
        const unsigned char b = static_cast<unsigned char>(line.buf[i]);
        if (b < 0x80 || (b >= 0xa1 && b <= 0xdf)) continue;
        if (!((b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc))) return false;
        if (i + 1 == line.len) return line.len == kLineSize - 1;
        const unsigned char t = static_cast<unsigned char>(line.buf[++i]);
        if (t < 0x40 || t == 0x7f || t > 0xfc) return false;
    }
    return true;
}

// ReadLine with the line count and the Shift_JIS check.
bool NextLine(Source* source, Line* line) {
    if (!ReadLine(source->stream, line)) return false;
    ++source->line_no;
    if (source->first_non_sjis == 0 && !IsShiftJis(*line)) source->first_non_sjis = source->line_no;
    return true;
}

void Describe(ReadFailure* failure, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Describe(ReadFailure* failure, const char* format, ...) {
    if (failure == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(failure->text, sizeof failure->text, format, args);
    va_end(args);
}

void CountPiece(int kind, int n, Totals* totals) {
    totals->count[kind] += n;
    if (totals->over_kind == 0 && totals->count[kind] > PieceCountLimit[kind]) {
        totals->over_kind = kind;
        totals->over_line = totals->line;
    }
}

bool StartsWith(const char* text, int len, const char* word, int word_len) {
    return len >= word_len && std::memcmp(text, word, word_len) == 0;
}

// Offset of the first occurrence of word in text, or -1.
int Find(const char* text, int len, const char* word, int word_len) {
    for (int i = 0; i + word_len <= len; ++i) {
        if (std::memcmp(text + i, word, word_len) == 0) return i;
    }
    return -1;
}

// Offset just past the first hand mark of the line, or -1.
int HandText(const Line& line) {
    int at = Find(line.buf, line.len, kMalHandMark, kMalHandMarkLen);
    return at < 0 ? -1 : at + kMalHandMarkLen;
}

// Adds n pieces of kind code to one side's hand. Only pawn to rook are hand
// kinds; a king named in a hand still counts toward the two-king limit, and
// the empty mark and promoted names add nothing.
void AddToHand(int code, int n, int* hand, Totals* totals) {
    if (code >= 1 && code <= 7) {
        hand[code] += n;
        CountPiece(code, n, totals);
    } else if (code == 8) {
        CountPiece(8, n, totals);
    }
}

// Parses a hand list such as 飛　角二　歩十八 into hand[1..7] (hand points at
// the side's first entry, so gote passes hands + 16).
void ParseHand(const char* text, int len, int* hand, Totals* totals) {
    int pos = 0;
    for (;;) {
        const int pass_start = pos;
        for (const MalWord& name : kMalPieceNames) {
            if (!StartsWith(text + pos, len - pos, name.text, name.len)) continue;
            pos += name.len;
            // The count words are tried once each, in table order, from here on:
            // 十 then ５ is fifteen, ５ then 十 only five.
            for (const MalWord& count : kMalCountWords) {
                if (!StartsWith(text + pos, len - pos, count.text, count.len)) continue;
                pos += count.len;
                AddToHand(name.value, count.value, hand, totals);
                while (pos < len && text[pos] == ' ') ++pos;
                while (StartsWith(text + pos, len - pos, kMalWideSpace, kMalWideSpaceLen)) {
                    pos += kMalWideSpaceLen;
                }
                if (pos >= len) break;
            }
        }
        if (pos == pass_start || pos >= len) return;
    }
}

// Parses the nine cells after the leading "|" of a board row. On failure *bad_cell is the
// column (0 for file 9) of the cell that could not be read and *row_ended tells whether the
// row ended before it.
bool ParseRow(const Line& line, unsigned char* row, Totals* totals, int* bad_cell,
              bool* row_ended) {
    int pos = 1;
    for (int file = 0; file < 9; ++file) {
        *bad_cell = file;
        *row_ended = pos >= line.len;
        if (*row_ended) return false;
        const char prefix = line.buf[pos++];
        if (prefix != ' ' && prefix != 'v') return false;
        const int colour = prefix == 'v' ? 16 : 0;
        for (const MalWord& name : kMalPieceNames) {
            if (!StartsWith(line.buf + pos, line.len - pos, name.text, name.len)) continue;
            pos += name.len;
            if (name.value != 0) {
                row[file] = static_cast<unsigned char>(name.value | colour);
                CountPiece(name.value == 8 ? 8 : name.value & 7, 1, totals);
            }
            if (name.value == 8 && ++totals->board_kings[colour >> 4] == 2 &&
                totals->second_king_line == 0) {
                totals->second_king_colour = colour;
                totals->second_king_line = totals->line;
            }
            break;
        }
    }
    return true;
}

bool WithinLimits(const Totals& totals) {
    for (int kind = 1; kind <= 8; ++kind) {
        if (totals.count[kind] > PieceCountLimit[kind]) return false;
    }
    return true;
}

}  // namespace

int ReadProblem(FILE* stream, unsigned char cells[81], int hands[24]) {
    return ReadProblem(stream, cells, hands, nullptr);
}

int ReadProblem(FILE* stream, unsigned char cells[81], int hands[24], ReadFailure* failure) {
    std::memset(cells, 0, 81);
    std::memset(hands, 0, 24 * sizeof(int));
    if (failure != nullptr) failure->text[0] = '\0';
    Totals totals = {};
    Source source = {stream, 0, 0};
    Line line;

    bool gote_hand_read = false;
    int gote_hand_line = 0;
    while (NextLine(&source, &line)) {
        const int at = HandText(line);
        if (at < 0) continue;
        totals.line = gote_hand_line = source.line_no;
        ParseHand(line.buf + at, line.len - at, hands + 16, &totals);
        gote_hand_read = true;
        break;
    }

    int rows = 0;
    while (gote_hand_read && rows < 9 && NextLine(&source, &line)) {
        if (line.buf[0] != '|') continue;
        totals.line = source.line_no;
        int bad_cell = 0;
        bool row_ended = false;
        if (!ParseRow(line, cells + rows * 9, &totals, &bad_cell, &row_ended)) {
            Describe(failure, "line %d, rank %d: the cell of file %d %s", source.line_no, rows + 1,
                     9 - bad_cell,
                     row_ended ? "is missing: the row ends before it"
                               : "starts with neither a space nor \"v\"");
            return -1;
        }
        ++rows;
    }

    bool sente_hand_read = false;
    while (rows == 9 && NextLine(&source, &line)) {
        const int at = HandText(line);
        if (at < 0) continue;
        totals.line = source.line_no;
        ParseHand(line.buf + at, line.len - at, hands, &totals);
        sente_hand_read = true;
        break;
    }

    int side = 0;
    while (sente_hand_read && NextLine(&source, &line)) {
        if (Find(line.buf, line.len, "TEBAN=GOTE", 10) >= 0) side = 16;
    }

    if (!WithinLimits(totals)) {
        static const char* const kKinds[9] = {"",      "pawns",   "lances", "knights", "silvers",
                                              "golds", "bishops", "rooks",  "kings"};
        const int kind = totals.over_kind;
        Describe(failure, "line %d: too many %s: %d, at most %d on the board and in both hands",
                 totals.over_line, kKinds[kind], totals.count[kind], PieceCountLimit[kind]);
        return -1;
    }
    int sente_kings = 0;
    int gote_kings = 0;
    for (int i = 0; i < 81; ++i) {
        sente_kings += cells[i] == 8;
        gote_kings += cells[i] == 24;
    }
    if (sente_kings > 1 || gote_kings > 1) {
        Describe(failure, "line %d: a second %s king on the board", totals.second_king_line,
                 totals.second_king_colour ? "gote" : "sente");
        return -1;
    }
    if (!sente_hand_read) {
        // A file in another encoding has none of the marks: then that is the reason to give.
        if (!gote_hand_read && source.first_non_sjis != 0) {
            Describe(failure, "line %d is not Shift_JIS text: problem files must be Shift_JIS",
                     source.first_non_sjis);
        } else if (!gote_hand_read) {
            Describe(failure, "no hand line with %.*s before the board: the file ends at line %d",
                     kMalHandMarkLen, kMalHandMark, source.line_no);
        } else if (rows < 9) {
            Describe(failure,
                     "no board after the hand line at line %d: the file ends at line %d after %d "
                     "of the nine rows (lines that begin with \"|\")",
                     gote_hand_line, source.line_no, rows);
        } else {
            Describe(failure, "no hand line with %.*s after the board: the file ends at line %d",
                     kMalHandMarkLen, kMalHandMark, source.line_no);
        }
        return -1;
    }
    return side;
}
