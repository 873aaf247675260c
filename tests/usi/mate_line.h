// Test helpers: the corpus of problems as SFEN, and the check that a line of USI moves mates.
#ifndef KAZANE_TESTS_USI_MATE_LINE_H
#define KAZANE_TESTS_USI_MATE_LINE_H

#include <string>
#include <utility>
#include <vector>

#include "corpus_tsv.h"

// Whether `moves` played from the SFEN position mates: every move legal, every move of the
// side to move at the start a check, and at the end the other side in check without a legal
// move. *why says what fails. With dropsLeft, the line may also end where the defender can only
// drop a piece between the checker and the king: problem books leave out such futile
// interpositions.
bool LineMates(const std::string& sfen, const std::vector<std::string>& moves, std::string* why,
               bool dropsLeft = false);

// The verdict of shogiops (tests/tools/usi_line_check.mjs, run with node) on each line of
// `moves` played from its SFEN: "mate" or "error:<reason>", in order (a failure of node itself
// adds a line). Empty, with the reason in *missing, when node or the npm packages are not
// installed.
std::vector<std::string> ShogiopsVerdicts(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& lines,
    std::string* missing);

#endif
