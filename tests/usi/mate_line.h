// Test helpers: the corpus of problems as SFEN, and the check that a line of USI moves mates.
#ifndef KAZANE_TESTS_USI_MATE_LINE_H
#define KAZANE_TESTS_USI_MATE_LINE_H

#include <string>
#include <vector>

#include "corpus_tsv.h"

// Whether `moves` played from the SFEN position mates: every move legal, every move of the
// side to move at the start a check, and at the end the other side in check without a legal
// move. *why says what fails. With dropsLeft, the line may also end where the defender can only
// drop a piece between the checker and the king: problem books leave out such futile
// interpositions.
bool LineMates(const std::string& sfen, const std::vector<std::string>& moves, std::string* why,
               bool dropsLeft = false);

#endif
