// Piece names and count words of the problem format, as Shift_JIS bytes.
#ifndef KAZANE_PROBLEM_NAMES_H
#define KAZANE_PROBLEM_NAMES_H

struct MalWord {
    const char* text;  // two or four Shift_JIS bytes, not terminated
    int len;
    int value;  // piece code without colour, or count
};

// Tried in this order; the first match wins.
extern const MalWord kMalPieceNames[17];
// Longer numerals come before their prefixes (十一 before 十 and 一).
extern const MalWord kMalCountWords[29];

extern const char kMalHandMark[];  // 持駒：
extern const int kMalHandMarkLen;
extern const char kMalWideSpace[];  // full-width space
extern const int kMalWideSpaceLen;

#endif
