/*
 * Runs the problem reader into a block whose output arrays lie between filled zones, then hands
 * the outputs on as vectors that tests can compare. Input given as bytes or as a path ends in the
 * stream version, which makes the one ReadProblem call and then checks the zones. The other
 * helpers supply what the tests compare against: SFEN positions in the same layout, file lists and
 * table fields.
 */
#include "mal_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "problem/reader.h"
#include "sfen.h"

namespace {

const unsigned char kGuardByte = 0x5a;
// Four guard bytes read as one int, because memset fills the struct byte by byte.
const int kGuardInt = 0x5a5a5a5a;

struct Guarded {
    unsigned char before_cells[64];
    unsigned char cells[81];
    unsigned char after_cells[64];
    int before_hands[16];
    int hands[24];
    int after_hands[16];
};

bool GuardsIntact(const Guarded& g) {
    for (unsigned char b : g.before_cells)
        if (b != kGuardByte) return false;
    for (unsigned char b : g.after_cells)
        if (b != kGuardByte) return false;
    for (int v : g.before_hands)
        if (v != kGuardInt) return false;
    for (int v : g.after_hands)
        if (v != kGuardInt) return false;
    return true;
}

}  // namespace

MalResult ReadMalStream(FILE* stream) {
    Guarded g;
    std::memset(&g, kGuardByte, sizeof g);  // also fills the outputs with junk
    MalResult r;
    ReadFailure failure;
    std::memset(&failure, 'x', sizeof failure);  // the reader must end the text itself
    r.side = ReadProblem(stream, g.cells, g.hands, &failure);
    // Taken over only when a terminator lies inside the array; otherwise the copy would run past
    // its end.
    if (std::memchr(failure.text, 0, sizeof failure.text) != nullptr) r.reason = failure.text;
    r.cells.assign(g.cells, g.cells + 81);
    r.hands.assign(g.hands, g.hands + 24);
    r.guards_intact = GuardsIntact(g);
    return r;
}

MalResult ReadMalText(const std::string& bytes) {
    FILE* f = std::tmpfile();
    // The default side, -2, differs from the reader's refusal, -1, so a failed temporary file
    // cannot pass for a refused problem.
    if (!f) return MalResult();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // A stream open for update must be repositioned between writing and reading.
    std::rewind(f);
    MalResult r = ReadMalStream(f);
    std::fclose(f);  // the reader leaves the stream open
    return r;
}

bool ReadMalFile(const std::string& path, MalResult* result) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    *result = ReadMalStream(f);
    std::fclose(f);
    return true;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SfenPosition FromSfen(const std::string& sfen) {
    unsigned char cells[81];
    int hands[24];
    SfenPosition p;
    p.ok = SfenToDiagram(sfen.c_str(), cells, hands, &p.side);
    p.cells.assign(cells, cells + 81);
    p.hands.assign(hands, hands + 24);
    return p;
}

std::vector<std::string> FilesIn(const std::string& dir, const std::string& extension) {
    std::vector<std::string> names;
    std::error_code ec;
    // With ec, a missing directory gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file()) continue;
        if (!extension.empty() && entry.path().extension() != extension) continue;
        names.push_back(entry.path().filename().string());
    }
    // The order of a directory walk is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

// Empty fields inside a line are kept, but a trailing tab adds none: a, tab, tab, b, tab gives
// three fields, the second empty.
std::vector<std::string> TabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}
