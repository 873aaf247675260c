// Real problem files against positions given as SFEN by sources outside this
// project, and the fuzz seeds replayed under the test build's sanitizers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mal_file.h"

namespace {

const std::string kData = KAZANE_TEST_DATA;

// The ASSERTs in here leave only this function, so the calling test goes on with its next file and
// one run reports all mismatches. The trace names the file and its SFEN in each failure.
void ExpectReadsAs(const std::string& path, const std::string& sfen) {
    SCOPED_TRACE(path + "  " + sfen);
    const SfenPosition want = FromSfen(sfen);
    ASSERT_TRUE(want.ok);
    MalResult got;
    ASSERT_TRUE(ReadMalFile(path, &got));
    EXPECT_TRUE(got.guards_intact);
    EXPECT_EQ(got.side, want.side);
    // Both sides were built as vectors of 81 cells and 24 hand entries, so one comparison covers
    // the whole board, empty cells included.
    EXPECT_EQ(got.cells, want.cells);
    EXPECT_EQ(got.hands, want.hands);
}

TEST(ReaderData, CorpusProblemsMatchTheirSfen) {
    // problems.tsv: set, id, SFEN (the side to move attacks), ...
    std::ifstream tsv(kData + "/corpus/problems.tsv");
    ASSERT_TRUE(tsv.good());
    std::map<std::string, std::string> sfen_of;  // set/id.mal -> SFEN
    std::string line;
    while (std::getline(tsv, line)) {
        const std::vector<std::string> f = TabFields(line);
        ASSERT_GE(f.size(), 3u) << line;
        // The key repeats the path below the corpus directory, so equal ids in different sets stay
        // apart.
        sfen_of[f[0] + "/" + f[1] + ".mal"] = f[2];
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kData + "/corpus")) {
        if (!entry.is_directory()) continue;
        const std::string set = entry.path().filename().string();
        for (const std::string& name : FilesIn(entry.path().string(), ".mal")) {
            const auto it = sfen_of.find(set + "/" + name);
            // Catches a file without a table row; the count after the loop catches a row without a
            // file.
            ASSERT_NE(it, sfen_of.end()) << set << "/" << name << " has no SFEN";
            ExpectReadsAs(entry.path().string() + "/" + name, it->second);
            ++files;
        }
    }
    EXPECT_EQ(files, static_cast<int>(sfen_of.size()));
    // A lower bound, because an empty table and an empty corpus would also agree with each other.
    EXPECT_GE(files, 300);
}

TEST(ReaderData, RefereePositionsMatchTheirSfen) {
    // positions.tsv: file, SFEN, move counts; the three published positions
    // are described in the directory's README instead.
    std::map<std::string, std::string> sfen_of = {
        {"initial.mal", "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"},
        {"matsuri.mal", "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1"},
        {"maxmoves.mal", "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1"},
    };
    std::ifstream tsv(kData + "/referee/positions.tsv");
    ASSERT_TRUE(tsv.good());
    std::string line;
    while (std::getline(tsv, line)) {
        const std::vector<std::string> f = TabFields(line);
        ASSERT_GE(f.size(), 2u) << line;
        // A table row with the name of one of the three fixed positions would replace it.
        sfen_of[f[0]] = f[1];
    }
    const std::string dir = kData + "/referee/mal";
    const std::vector<std::string> names = FilesIn(dir, ".mal");
    for (const std::string& name : names) {
        const auto it = sfen_of.find(name);
        ASSERT_NE(it, sfen_of.end()) << name << " has no SFEN";
        ExpectReadsAs(dir + "/" + name, it->second);
    }
    // Each name was found in the map and names in a directory are unique, so equal counts mean
    // that no SFEN lacks its file.
    EXPECT_EQ(names.size(), sfen_of.size());
}

TEST(ReaderData, SampleProblemsReadAndHaveAnswers) {
    const std::string root = KAZANE_SOURCE_ROOT;
    std::ifstream answers(root + "/problems/answers.txt", std::ios::binary);
    ASSERT_TRUE(answers.good());
    // Counts the lines for each file name, the text before the first tab, so that a problem
    // answered twice shows up as 2.
    std::map<std::string, int> answer_lines;
    std::string line;
    while (std::getline(answers, line)) ++answer_lines[line.substr(0, line.find('\t'))];
    std::ifstream list(root + "/problems/samples.lst");
    ASSERT_TRUE(list.good());
    int samples = 0;
    while (std::getline(list, line)) {
        SCOPED_TRACE(line);
        MalResult r;
        ASSERT_TRUE(ReadMalFile(root + "/" + line, &r));
        EXPECT_GE(r.side, 0);
        // A name without an answer is inserted here with 0 and fails. If the listed path has no
        // slash, rfind gives npos, and npos + 1 = 0 takes the whole line.
        EXPECT_EQ(answer_lines[line.substr(line.rfind('/') + 1)], 1);
        ++samples;
    }
    // With one answer for each listed name, equal counts rule out answers to unlisted problems.
    // The next check does the same for problem files missing from the list.
    EXPECT_EQ(samples, static_cast<int>(answer_lines.size()));
    EXPECT_EQ(samples, static_cast<int>(FilesIn(root + "/problems", ".mal").size()));
}

TEST(ReaderData, FuzzSeedsStayInBounds) {
    const std::string dir = KAZANE_FUZZ_SEEDS;
    const std::vector<std::string> names = FilesIn(dir, "");
    // FilesIn returns an empty list for a missing directory, and the loop below would then pass
    // without testing anything.
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        MalResult r;
        ASSERT_TRUE(ReadMalFile(dir + "/" + name, &r));
        EXPECT_TRUE(r.guards_intact);
        // A seed may be refused or read; this test fixes only the possible results and the bounds,
        // not which result belongs to which seed.
        EXPECT_TRUE(r.side == -1 || r.side == 0 || r.side == 16) << r.side;
    }
}

}  // namespace
