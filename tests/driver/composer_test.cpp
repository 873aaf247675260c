// The composer's check in the batch run: -Y's other mates against the answer files, which list
// every first move that mates in the shortest length, their KIF variations as two independent
// readers see them, and -C's length where a futile interposition is not counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "corpus_tsv.h"
#include "run_program.h"

namespace {

const std::string CORPUS = std::string(KAZANE_TEST_DATA) + "/corpus/";

ProgramResult Kazane(std::vector<std::string> args, const std::string& dir) {
    args.insert(args.begin(), {"-D6", "-H", "16"});
    return RunProgram(KAZANE_PROGRAM, args, dir);
}

bool StartsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

// What the console says about one problem (one orientation each here).
struct Checked {
    int length = 0;
    std::string note;
    std::string firstMove;  // ten bytes
    struct Other {
        int ply;  // 1-based
        std::string move;
        int length;
        bool lastMove;
    };
    std::vector<Other> others;
    std::vector<std::string> undecided;
    std::string totals;  // the "D6: 余詰 N 通り ..." line
};

// The problems in the order solved, from the console's lines.
std::vector<Checked> CheckedProblems(const std::string& out) {
    std::vector<Checked> all;
    const std::string lengthMark = "D6: 手数 ", lineMark = "), 手順 ";
    const std::string other = "D6: 余詰 ", last = "D6: 余詰 (最終手) ", undecided = "D6: 余詰か不明 ";
    for (const std::string& line : Lines(out)) {
        if (StartsWith(line, "D6: 詰み") || StartsWith(line, "D6: 不")) {
            all.emplace_back();
            continue;
        }
        if (all.empty()) continue;
        Checked& c = all.back();
        if (StartsWith(line, lengthMark)) {
            c.length = std::stoi(line.substr(lengthMark.size()));
            const size_t open = line.find(" ("), close = line.find(lineMark);
            if (open == std::string::npos || close == std::string::npos) continue;
            c.note = line.substr(open + 2, close - open - 2);
            c.firstMove = line.substr(close + lineMark.size(), 10);
        } else if (StartsWith(line, undecided)) {
            c.undecided.push_back(line);
        } else if (line.find(" 通り ") != std::string::npos && StartsWith(line, other)) {
            c.totals = line;
        } else if (StartsWith(line, other)) {
            const bool lastMove = StartsWith(line, last);
            const std::string rest = line.substr((lastMove ? last : other).size());
            const size_t mark = rest.find("手目 ");
            EXPECT_NE(mark, std::string::npos) << line;
            if (mark == std::string::npos) continue;
            const std::string move = rest.substr(mark + std::string("手目 ").size(), 10);
            const int plies = std::stoi(rest.substr(mark + std::string("手目 ").size() + 11));
            c.others.push_back({std::stoi(rest), move, plies, lastMove});
        }
    }
    return all;
}

// The problems of a set whose answer lists several first moves (up to `several`), then ones
// with a single first move (up to `single`), in file order.
std::vector<std::string> Chosen(const std::string& set, size_t several, size_t single) {
    std::vector<std::string> many, one;
    for (const auto& [name, moves] : LoadCorpusAnswers(set))
        (moves.size() > 1 ? many : one).push_back(name);
    if (many.size() > several) many.resize(several);
    if (one.size() > single) one.resize(single);
    many.insert(many.end(), one.begin(), one.end());
    return many;
}

// node tests/tools/kif_variations.mjs on the files: its rows, or false (with *skip) when node or
// its packages are missing.
bool ReadVariations(const std::vector<std::string>& files, std::vector<std::string>* rows,
                    std::string* skip) {
    ProgramResult result;
    if (!RunNodeTool(KAZANE_TEST_TOOLS, "kif_variations.mjs", files, &result, skip)) return false;
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    *rows = Lines(result.out);
    return true;
}

std::vector<std::string> Fields(const std::string& row) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t tab = row.find('\t', at);
        fields.push_back(row.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return fields;
        at = tab + 1;
    }
}

}  // namespace

// Under plain rules the shortest line's first move and the first-ply alternatives are exactly
// the first moves that the answer files list; every alternative lies within the plies left and
// is marked as on the last move exactly there. In the records each alternative is a variation
// that two readers see alike and that replays to a checkmate.
TEST(Composer, OtherMatesAreTheAnswerFilesFirstMovesAndTheRecordsVariations) {
    std::string dir = MakeTempDirectory();
    std::filesystem::create_directory(dir + "/rec");
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> expected;
    for (const char* set : {"nshogi_mate01", "ya5m_mate03", "ya5m_mate05", "ya5m_mate07",
                            "yo_jissen", "gts"}) {
        const auto answers = LoadCorpusAnswers(set);
        for (const std::string& name : Chosen(set, 3, 1)) {
            names.push_back(std::string(set) + "-" + name);
            WriteFileBytes(dir + "/" + names.back(), ReadFileBytes(CORPUS + set + "/" + name));
            expected.push_back(answers.at(name));
        }
    }
    std::vector<std::string> args = {"-Y", "-p", "rec"};
    args.insert(args.end(), names.begin(), names.end());
    ProgramResult run = Kazane(args, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<Checked> checked = CheckedProblems(run.out);
    ASSERT_EQ(checked.size(), names.size()) << run.out;
    std::vector<std::string> files;
    std::map<std::string, size_t> alternatives;  // record file: alternatives reported
    int several = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const Checked& c = checked[i];
        const std::string& name = names[i];
        EXPECT_TRUE(c.undecided.empty()) << name << ": " << c.undecided[0];
        EXPECT_FALSE(c.totals.empty()) << name;
        std::set<std::string> first = {c.firstMove};
        for (const Checked::Other& o : c.others) {
            const int left = c.length - (o.ply - 1);
            EXPECT_EQ(o.ply % 2, 1) << name;
            EXPECT_LE(o.length, left) << name << " ply " << o.ply;
            EXPECT_EQ(o.lastMove, left == 1) << name << " ply " << o.ply;
            if (o.ply == 1) first.insert(o.move);
        }
        EXPECT_EQ(first, std::set<std::string>(expected[i].begin(), expected[i].end())) << name;
        if (expected[i].size() > 1) ++several;
        files.push_back(dir + "/rec/" + name.substr(0, name.size() - 4) + ".kif");
        alternatives[files.back()] = c.others.size();
    }
    EXPECT_GE(several, 10);  // the fixture has first moves to find

    std::vector<std::string> rows;
    std::string skip;
    if (ReadVariations(files, &rows, &skip)) {
        std::map<std::string, size_t> variations;
        std::set<std::string> agreed;
        for (const std::string& row : rows) {
            const std::vector<std::string> f = Fields(row);
            ASSERT_GE(f.size(), 2u) << row;
            ASSERT_FALSE(StartsWith(f[1], "error")) << row;
            if (f[1] == "readers") {
                EXPECT_EQ(f[2], "agree") << row;
                agreed.insert(f[0]);
                continue;
            }
            ASSERT_EQ(f.size(), 6u) << row;
            EXPECT_EQ(f[5], "mate") << row;
            if (f[1] == "variation") ++variations[f[0]];
        }
        for (const std::string& file : files) {
            EXPECT_EQ(variations[file], alternatives[file]) << file;
            EXPECT_EQ(agreed.count(file), 1u) << file;
        }
    }
    std::filesystem::remove_all(dir);
    if (!skip.empty()) GTEST_SKIP() << skip;
}

// A rook check whose one interposition the attacker takes and still mates as soon: plain rules
// count that drop and its capture (9 plies), the convention does not (7), and says so beside the
// plain length; -Y under -C counts the same way.
TEST(Composer, ConventionLeavesOutTheFutileInterposition) {
    const std::string diagram =
        "後手の持駒：桂　\n"
        "  ９ ８ ７ ６ ５ ４ ３ ２ １\n"
        "+---------------------------+\n"
        "| ・ ・ ・ ・ ・ ・ ・v玉 ・|一\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・v桂|二\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|三\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\n"
        "| ・ ・ ・ ・ 飛 ・ ・ 金 ・|五\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・v香|六\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|七\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|八\n"
        "| ・ ・ ・ ・ ・ ・ ・ ・ ・|九\n"
        "+---------------------------+\n"
        "先手の持駒：飛　\n";
    std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/p.mal", diagram);
    const struct {
        std::vector<std::string> options;
        int length;
        bool convention;
    } cases[] = {
        {{}, 9, false},
        {{"-C"}, 7, true},
        {{"-C", "-Y"}, 7, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back("p.mal");
        ProgramResult run = Kazane(args, dir);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<Checked> checked = CheckedProblems(run.out);
        ASSERT_EQ(checked.size(), 1u) << run.out;
        const Checked& k = checked[0];
        EXPECT_EQ(k.length, c.length) << run.out;
        EXPECT_EQ(k.note.find("無駄合を数えない") != std::string::npos, c.convention) << k.note;
        EXPECT_NE(k.note.find("最短"), std::string::npos) << k.note;
        EXPECT_EQ(k.note.find("未確認"), std::string::npos) << k.note;
        for (const Checked::Other& o : k.others) EXPECT_LE(o.length, k.length - (o.ply - 1));
        EXPECT_TRUE(k.undecided.empty()) << run.out;
        // Under -C the plain shortest mate is named beside it.
        EXPECT_EQ(run.out.find("通常の最短 9手\n") != std::string::npos, c.convention) << run.out;
    }
    std::filesystem::remove_all(dir);
}
