// Every text verdo prints, kept in one place. The definitions are Shift_JIS literals, so only
// messages.cpp needs a compiler that encodes them (GCC); the parsing code holds no Japanese text.
#ifndef VERDO_MESSAGES_H
#define VERDO_MESSAGES_H

#include <cstddef>

extern const char kMsgUsage[];
extern const char kFmtSystemError[];  // path, system error text
extern const char kFmtWriteError[];   // system error text of a failed write to standard output

// Answer file.
extern const char kFmtNoAnswer[];        // line number
extern const char kFmtTooManyAnswers[];  // line number

// Result log lines.
extern const char kFmtMalformedLine[];     // line number
extern const char kFmtNoLogAnswer[];       // line number
extern const char kFmtNoTime[];            // line number
extern const char kFmtNoNodes[];           // line number
extern const char kFmtNodesNotNumber[];    // line number
extern const char kFmtNoMateNodes[];       // line number
extern const char kFmtMateNotNumber[];     // line number
extern const char kFmtNoKnps[];            // line number
extern const char kFmtUnknownProblem[];    // line number, key
extern const char kMsgUpdateAnswerFile[];  // second line after kFmtUnknownProblem
extern const char kFmtKeyColumn[];         // key
extern const char kMarkCorrect[];
extern const char kMarkWrong[];
extern const char kFmtLogLine[];  // answer, time, nodes, mate nodes, knps

// The answer text kazane logs for an undecided result starts with these bytes.
extern const char kTextUndecided[];
extern const std::size_t kTextUndecidedLen;

// Summary.
extern const char kMsgNoResults[];
extern const char kFmtCorrectCount[];
extern const char kFmtWrongCount[];
extern const char kFmtUndecidedCount[];
extern const char kFmtHitRate[];
extern const char kFmtTotalTime[];
extern const char kFmtKnps[];
extern const char kMsgInfiniteKnps[];

#endif
