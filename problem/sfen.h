// The one reader of SFEN positions, for the SFEN lists of the batch and for kazane-usi's
// `position` command alike: the form in which large problem sets are published, one position
// per line, such as "position sfen 8k/8G/9/9/9/9/9/9/9 b G 1".
#ifndef KAZANE_PROBLEM_SFEN_H
#define KAZANE_PROBLEM_SFEN_H

// Room for the reason a position is refused, its NUL included.
constexpr int SFEN_REASON_SIZE = 96;

// Reads the three position fields at text (board, side to move, hands; blanks before and
// between them allowed) into cells and hands as the mal reader fills them (both zeroed first),
// and sets *end to the first character after the hands. Refuses, with a short text in reason,
// malformed fields and diagrams that are no shogi position: more pieces of a kind than the game
// has (over board and hands), two kings of one colour, and what CheckSfenRules refuses.
// Returns 0 when sente moves, 16 when gote moves, or -1 (the arrays and *end are then not to
// be used). Prints nothing.
int ReadSfenPosition(const char* text, unsigned char cells[81], int hands[24], const char** end,
                     char reason[SFEN_REASON_SIZE]);

// ReadSfenPosition without CheckSfenRules: the limits every Board needs, but not those of the
// positions a game can reach. For tests that set up such diagrams on purpose.
int ReadSfenFields(const char* text, unsigned char cells[81], int hands[24], const char** end,
                   char reason[SFEN_REASON_SIZE]);

// The rules of the positions a game can reach that a diagram can break: no piece that could
// never move again (a pawn or lance on its last rank, a knight on its last two), no two
// unpromoted pawns of one colour on a file. False with the reason when one is broken.
bool CheckSfenRules(const unsigned char cells[81], char reason[SFEN_REASON_SIZE]);

// Reads one line of an SFEN list (line end already cut): the "position sfen " or "sfen "
// prefix is optional, and so is the move count after the position; nothing else may follow.
// The position is read and refused as ReadSfenPosition does; returns what it returns.
int ReadSfen(const char* text, unsigned char cells[81], int hands[24],
             char reason[SFEN_REASON_SIZE]);

// True when the line holds no position: only blanks, or a comment starting with "#".
bool IsSfenBlankLine(const char* text);

#endif
