// Test helpers: the bundled corpus's problems.tsv and its sets' answers.txt, as read by every
// test that checks a solver or the reference against the listed solutions.
#ifndef KAZANE_TESTS_COMMON_CORPUS_TSV_H
#define KAZANE_TESTS_COMMON_CORPUS_TSV_H

#include <map>
#include <string>
#include <vector>

struct CorpusEntry {
    std::string set, id, sfen;
    int length;                     // plies of the listed mate
    std::vector<std::string> line;  // the listed solution in USI moves
    std::string solution;           // the same as written, one line
};

// Every line of tests/data/corpus/problems.tsv, or of another file of that folder in its form.
std::vector<CorpusEntry> LoadCorpusTsv(const std::string& file = "problems.tsv");
// The entries of the given sets whose listed mates take at most maxLength plies.
std::vector<CorpusEntry> CorpusEntriesOf(const std::vector<std::string>& sets, int maxLength);
// The sets whose solutions a program made: their listed lengths are the shortest.
bool IsMachineMadeSet(const std::string& set);

// tests/data/corpus/<set>/answers.txt: each problem's file name and its accepted ten-byte first
// moves, in file order.
std::map<std::string, std::vector<std::string>> LoadCorpusAnswers(const std::string& set);

std::vector<std::string> SplitWords(const std::string& text);

#endif
