// Reading one problem file for the batch driver and the benchmarks, with their reports.
#ifndef KAZANE_DRIVER_INPUT_PROBLEM_FILE_H
#define KAZANE_DRIVER_INPUT_PROBLEM_FILE_H

// Opens and reads the problem. A file that cannot be opened is reported on standard error and
// gives false; a file the reader rejects ends the process with status 1 after
// "読込み失敗！[name]" and, on standard error, the reader's reason; otherwise
// "読込み成功！[name]" is printed and *side is 0 or 16.
bool LoadProblemFile(const char* name, unsigned char cells[81], int hands[24], int* side);

class Board;

// A position whose side not to move is in check (the two kings side by side, for one) is no
// problem: its king could be taken. Such a position is reported on standard error, naming the
// problem, and gives false; solving it would "mate" with no move or abort in the search.
bool IsLegalProblem(const Board& board, int side, const char* name);

#endif  // KAZANE_DRIVER_INPUT_PROBLEM_FILE_H
