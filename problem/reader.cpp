#include "problem/reader.h"

#include <cstring>

#include "problem/names.h"

namespace {

const int kLineSize = 512;

// One line of text as read: at most 511 bytes, cut at its first CR, LF or NUL.
struct Line {
    char buf[kLineSize];
    int len;
};

// Per-kind totals over board and both hands: 1..7 pawn..rook, 8 kings.
struct Totals {
    int count[9];
};

// Reads the next piece of at most 511 bytes; a longer physical line comes in
// several pieces. Returns false at the end of the stream.
bool ReadLine(FILE* stream, Line* line) {
    if (!std::fgets(line->buf, kLineSize, stream)) return false;
    line->len = static_cast<int>(std::strcspn(line->buf, "\r\n"));
    line->buf[line->len] = '\0';
    return true;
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
        totals->count[code] += n;
    } else if (code == 8) {
        totals->count[8] += n;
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

// Parses the nine cells after the leading "|" of a board row.
bool ParseRow(const Line& line, unsigned char* row, Totals* totals) {
    int pos = 1;
    for (int file = 0; file < 9; ++file) {
        if (pos >= line.len) return false;
        const char prefix = line.buf[pos++];
        if (prefix != ' ' && prefix != 'v') return false;
        const int colour = prefix == 'v' ? 16 : 0;
        for (const MalWord& name : kMalPieceNames) {
            if (!StartsWith(line.buf + pos, line.len - pos, name.text, name.len)) continue;
            pos += name.len;
            if (name.value != 0) {
                row[file] = static_cast<unsigned char>(name.value | colour);
                totals->count[name.value == 8 ? 8 : name.value & 7] += 1;
            }
            break;
        }
    }
    return true;
}

bool WithinLimits(const Totals& totals) {
    static const int kLimit[9] = {0, 18, 4, 4, 4, 4, 2, 2, 2};
    for (int kind = 1; kind <= 8; ++kind) {
        if (totals.count[kind] > kLimit[kind]) return false;
    }
    return true;
}

}  // namespace

int ReadProblem(FILE* stream, unsigned char cells[81], int hands[24]) {
    std::memset(cells, 0, 81);
    std::memset(hands, 0, 24 * sizeof(int));
    Totals totals = {};
    Line line;

    bool gote_hand_read = false;
    while (ReadLine(stream, &line)) {
        const int at = HandText(line);
        if (at < 0) continue;
        ParseHand(line.buf + at, line.len - at, hands + 16, &totals);
        gote_hand_read = true;
        break;
    }

    int rows = 0;
    while (gote_hand_read && rows < 9 && ReadLine(stream, &line)) {
        if (line.buf[0] != '|') continue;
        if (!ParseRow(line, cells + rows * 9, &totals)) return -1;
        ++rows;
    }

    bool sente_hand_read = false;
    while (rows == 9 && ReadLine(stream, &line)) {
        const int at = HandText(line);
        if (at < 0) continue;
        ParseHand(line.buf + at, line.len - at, hands, &totals);
        sente_hand_read = true;
        break;
    }

    int side = 0;
    while (sente_hand_read && ReadLine(stream, &line)) {
        if (Find(line.buf, line.len, "TEBAN=GOTE", 10) >= 0) side = 16;
    }

    if (!WithinLimits(totals)) return -1;
    int sente_kings = 0;
    int gote_kings = 0;
    for (int i = 0; i < 81; ++i) {
        sente_kings += cells[i] == 8;
        gote_kings += cells[i] == 24;
    }
    if (sente_kings > 1 || gote_kings > 1) return -1;
    if (!sente_hand_read) return -1;
    return side;
}
