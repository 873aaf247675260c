/*
 * Turns SFEN text and corpus files into diagrams for the tests; the side to move is parsed but not
 * kept.
 */
#include "positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "problem/reader.h"
#include "sfen.h"

Diagram FromSfen(const char* sfen) {
    Diagram d{sfen, {}, {}};
    int side = 0;
    // Any diagram: the death tests set up positions no game reaches.
    if (!SfenToAnyDiagram(sfen, d.cells, d.hands, &side)) {
        ADD_FAILURE() << "bad SFEN " << sfen;
        // ADD_FAILURE lets the test run on, so the caller gets a zeroed diagram instead of a
        // half-parsed one.
        d = Diagram{sfen, {}, {}};
    }
    return d;
}

std::vector<Diagram> CorpusDiagrams() {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    for (const auto& set : fs::directory_iterator(fs::path(KAZANE_TEST_DATA) / "corpus")) {
        if (!set.is_directory()) continue;
        for (const auto& file : fs::directory_iterator(set.path()))
            if (file.path().extension() == ".mal") names.push_back(file.path().string());
    }
    // Directory iteration order is unspecified; sorting keeps the sequence of diagrams repeatable.
    std::sort(names.begin(), names.end());
    std::vector<Diagram> diagrams;
    for (const std::string& name : names) {
        Diagram d{name, {}, {}};
        FILE* in = fopen(name.c_str(), "rb");
        if (in == nullptr) continue;
        const int side = ReadProblem(in, d.cells, d.hands);
        fclose(in);
        if (side >= 0) diagrams.push_back(d);
    }
    return diagrams;
}

Diagram Rotated(const Diagram& d) {
    Diagram r{d.name + " rotated", {}, {}};
    for (int c = 0; c < 81; ++c) {
        const unsigned char code = d.cells[80 - c];
        // Bit 0x10 is the colour, so 0x01 becomes 0x11; an empty cell must stay 0, not become
        // 0x10.
        r.cells[c] = code == 0 ? 0 : (code ^ 0x10);
    }
    for (int k = 1; k <= 7; ++k) {
        // Gote's count of kind k lies 16 entries above sente's.
        r.hands[k] = d.hands[16 + k];
        r.hands[16 + k] = d.hands[k];
    }
    return r;
}
