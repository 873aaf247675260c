// Test helpers: the corpus of problems as SFEN, and the check that a line of USI moves mates.
#ifndef KAZANE_TESTS_USI_MATE_LINE_H
#define KAZANE_TESTS_USI_MATE_LINE_H

#include <string>
#include <vector>

struct CorpusEntry {
    std::string set, id, sfen;
    int length;                     // plies of the listed mate
    std::vector<std::string> line;  // the listed solution in USI moves
};

// Every line of tests/data/corpus/problems.tsv.
std::vector<CorpusEntry> LoadCorpusTsv();
// The sets whose solutions a program made: their listed lengths are the shortest.
bool IsMachineMadeSet(const std::string& set);

std::vector<std::string> SplitWords(const std::string& text);

// Whether `moves` played from the SFEN position mates: every move legal, every move of the
// side to move at the start a check, and at the end the other side in check without a legal
// move. *why says what fails. With dropsLeft, the line may also end where the defender can only
// drop a piece between the checker and the king: problem books leave out such futile
// interpositions.
bool LineMates(const std::string& sfen, const std::vector<std::string>& moves, std::string* why,
               bool dropsLeft = false);

#endif
