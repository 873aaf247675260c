/*
 * Reads the corpus's tab-separated files into memory for the tests. Each call opens and parses its
 * file anew, so callers share no state. A file that cannot be opened gives an empty result, not an
 * error, so a test looping over it would check nothing.
 */
#include "corpus_tsv.h"

#include <algorithm>
#include <fstream>
#include <sstream>

std::vector<std::string> SplitWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

std::vector<CorpusEntry> LoadCorpusTsv(const std::string& file) {
    std::vector<CorpusEntry> entries;
    std::ifstream tsv(std::string(KAZANE_TEST_DATA) + "/corpus/" + file);
    std::string row;
    while (std::getline(tsv, row)) {
        std::istringstream fields(row);
        CorpusEntry e;
        std::string length, line;
        std::getline(fields, e.set, '\t');
        std::getline(fields, e.id, '\t');
        std::getline(fields, e.sfen, '\t');
        std::getline(fields, length, '\t');
        std::getline(fields, line, '\t');
        // std::stoi throws when no number can be read, so a blank or heading row ends the load.
        // Columns past the fifth are ignored.
        e.length = std::stoi(length);
        e.line = SplitWords(line);
        e.solution = line;
        entries.push_back(e);
    }
    return entries;
}

std::vector<CorpusEntry> CorpusEntriesOf(const std::vector<std::string>& sets, int maxLength) {
    std::vector<CorpusEntry> out;
    for (CorpusEntry& e : LoadCorpusTsv())
        if (std::find(sets.begin(), sets.end(), e.set) != sets.end() && e.length <= maxLength)
            out.push_back(e);
    return out;
}

bool IsMachineMadeSet(const std::string& set) {
    return set.compare(0, 5, "ya5m_") == 0 || set == "nshogi_mate01" || set == "gts" ||
           set == "yo_jissen";
}

std::map<std::string, std::vector<std::string>> LoadCorpusAnswers(const std::string& set) {
    std::map<std::string, std::vector<std::string>> answers;
    std::ifstream file(std::string(KAZANE_TEST_DATA) + "/corpus/" + set + "/answers.txt",
                       std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        // Binary mode can leave the carriage return of a CRLF line, which would become part of the
        // last move.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string name, move;
        // A name enters the map with its first move, so a name alone adds nothing; a repeated name
        // gathers the moves of all its lines.
        std::getline(fields, name, '\t');
        while (std::getline(fields, move, '\t')) answers[name].push_back(move);
    }
    return answers;
}
