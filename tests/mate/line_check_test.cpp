// The replay check of mating lines, against the corpus solutions.
#include "mate/line_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_line.h"

namespace {

struct Problem {
    std::string set, id;
    CorpusLine line;
};

std::vector<Problem> MachineMadeProblems() {
    std::vector<Problem> problems;
    for (const CorpusEntry& e : LoadCorpusTsv())
        if (IsMachineMadeSet(e.set)) problems.push_back({e.set, e.id, ReadCorpusLine(e.sfen, e.solution)});
    return problems;
}

// answers.txt of a set: problem file name -> the accepted first moves as ten-byte texts.
std::map<std::string, std::set<std::string>> Answers(const std::string& set) {
    std::map<std::string, std::set<std::string>> answers;
    std::ifstream in(KAZANE_TEST_DATA "/corpus/" + set + "/answers.txt");
    std::string row;
    while (std::getline(in, row)) {
        std::stringstream ss(row);
        std::string name, move;
        std::getline(ss, name, '\t');
        while (std::getline(ss, move, '\t')) answers[name].insert(move);
    }
    return answers;
}

std::string Text(Te te) {
    char text[11];
    te.Text(text, 0);
    return text;
}

bool Check(const CorpusLine& c, const std::vector<Te>& line, std::string* why) {
    char text[LINE_CHECK_WHY_SIZE];
    bool ok = CheckMateLine(c.start, c.attacker, line.data(), int(line.size()), text, sizeof(text));
    *why = text;
    return ok;
}

}  // namespace

// Every machine-made solution is a plain-rule mate; cut short by one reply and one check, or
// without its last move, it is not.
TEST(CheckMateLine, CorpusSolutionsPassAndShortenedOnesFail) {
    auto problems = MachineMadeProblems();
    ASSERT_GE(problems.size(), 200u);
    for (const auto& p : problems) {
        const std::string name = p.set + "/" + p.id;
        ASSERT_TRUE(p.line.ok) << name << ": " << p.line.error;
        std::string why;
        EXPECT_TRUE(Check(p.line, p.line.moves, &why)) << name << ": " << why;
        EXPECT_TRUE(why.empty()) << name;

        std::vector<Te> even(p.line.moves.begin(), p.line.moves.end() - 1);
        EXPECT_FALSE(Check(p.line, even, &why)) << name;
        if (p.line.moves.size() >= 3) {
            std::vector<Te> early(p.line.moves.begin(), p.line.moves.end() - 2);
            EXPECT_FALSE(Check(p.line, early, &why)) << name;
            EXPECT_NE(why.find("詰んでいない"), std::string::npos) << name << ": " << why;
        }
    }
}

// Mate in one: every legal check of the position is a one-move line, and it passes exactly when
// the corpus lists it among the moves that mate.
TEST(CheckMateLine, EveryCheckOfAMateInOneAgainstTheAnswers) {
    auto answers = Answers("nshogi_mate01");
    int mates = 0, others = 0;
    for (const auto& p : MachineMadeProblems()) {
        if (p.set != "nshogi_mate01") continue;
        ASSERT_TRUE(p.line.ok);
        const auto& accepted = answers[p.id + ".mal"];
        ASSERT_FALSE(accepted.empty()) << p.id;
        Board board = p.line.start;
        Te checks[MAX_MOVES];
        int n = board.MakeChecks_copy(p.line.attacker, checks);
        for (int i = 0; i < n; ++i) {
            std::string why;
            bool mates_here = accepted.count(Text(checks[i])) > 0;
            EXPECT_EQ(Check(p.line, {checks[i]}, &why), mates_here)
                << p.id << " " << Text(checks[i]);
            ++(mates_here ? mates : others);
        }
    }
    EXPECT_GE(mates, 30);
    EXPECT_GE(others, 100);
}

// One move changed: a defender reply that is not the defender's, or an attacker move that is
// not a check, breaks the line at that move.
TEST(CheckMateLine, ChangedMoveFails) {
    for (const auto& p : MachineMadeProblems()) {
        if (p.line.moves.size() < 3) continue;
        std::string why;
        std::vector<Te> line = p.line.moves;
        line[1] = line[0];  // the attacker's move, played again by the defender
        EXPECT_FALSE(Check(p.line, line, &why)) << p.set << "/" << p.id;
        EXPECT_NE(why.find("2手目"), std::string::npos) << why;

        // The third move with its promotion flag turned over, unless that twin is a check too.
        line = p.line.moves;
        line[2] = Te(line[2].value ^ TE_PROMOTE_BIT);
        std::vector<Te> twin = line;
        Board board = p.line.start;
        board.Move(p.line.attacker, p.line.moves[0]);
        board.Move(p.line.attacker ^ GOTE, p.line.moves[1]);
        Te checks[MAX_MOVES];
        int n = board.MakeChecks_copy(p.line.attacker, checks);
        bool twinIsCheck = false;
        for (int i = 0; i < n; ++i) twinIsCheck |= checks[i].SameMove(line[2]);
        if (!twinIsCheck) {
            EXPECT_FALSE(Check(p.line, twin, &why)) << p.set << "/" << p.id;
            EXPECT_NE(why.find("3手目"), std::string::npos) << why;
        }
    }
}

// A pawn drop that mates is against the rules, though pushing a pawn to mate is not. Gote king
// on 1a boxed in by its knight on 2a, a sente gold on 2c guarding 1b.
TEST(CheckMateLine, PawnDropMateFailsPawnPushMatePasses) {
    CorpusLine drop = ReadCorpusLine("7nk/9/7G1/9/9/9/9/9/9 b P 1", "");
    ASSERT_TRUE(drop.ok);
    std::string why;
    EXPECT_FALSE(Check(drop, {Te(0x12, 0, 0, FU, 0)}, &why));
    EXPECT_NE(why.find("打歩詰め"), std::string::npos) << why;

    CorpusLine push = ReadCorpusLine("7nk/9/7GP/9/9/9/9/9/9 b - 1", "1c1b");
    ASSERT_TRUE(push.ok) << push.error;
    EXPECT_TRUE(Check(push, push.moves, &why)) << why;
}

// The ply a line fails at, which kazane-usi reports, on every listed solution and spoilt copies
// of it: without its last move, or its last two, a line ends in no mate; a first move the
// position does not have fails at once.
TEST(MateLineFault, PlyOfTheFaultOnCorpusLines) {
    for (const CorpusEntry& e : LoadCorpusTsv()) {
        const std::string label = e.set + "/" + e.id;
        const CorpusLine c = ReadCorpusLine(e.sfen, e.solution);
        ASSERT_TRUE(c.ok) << label << ": " << c.error;
        const int n = int(c.moves.size());
        const auto fault = [&c](const std::vector<Te>& line, int length) {
            return MateLineFault(c.start, c.attacker, line.data(), length, nullptr, 0);
        };
        // zukou 026 leaves out the futile drops at its end.
        const bool futileLeft = e.set == "zukou" && e.id == "026";
        EXPECT_EQ(fault(c.moves, n), futileLeft ? n + 1 : 0) << label;
        EXPECT_EQ(fault(c.moves, n - 1), n) << label;
        if (n >= 3) {
            // The defender to move after a check: it has a reply, since the book line goes on.
            EXPECT_EQ(fault(c.moves, n - 2), n - 1) << label;
        }
        std::vector<Te> spoilt = c.moves;
        spoilt[0] = Te(0x55, 0x11, 0, FU, 0);  // no such move
        EXPECT_EQ(fault(spoilt, n), 1) << label;
    }
    // A legal move that is no check.
    CorpusLine noCheck = ReadCorpusLine("4k4/9/9/9/9/9/9/9/4K4 b G 1", "G*5e");
    ASSERT_TRUE(noCheck.ok);
    EXPECT_EQ(MateLineFault(noCheck.start, noCheck.attacker, noCheck.moves.data(), 1, nullptr, 0),
              1);
}

// Bad arguments and the reason buffer's bound.
TEST(CheckMateLine, RefusesBadArgumentsAndCutsTheReason) {
    CorpusLine push = ReadCorpusLine("7nk/9/7GP/9/9/9/9/9/9 b - 1", "1c1b");
    ASSERT_TRUE(push.ok);
    char why[8];
    memset(why, 'x', sizeof(why));
    EXPECT_FALSE(CheckMateLine(push.start, push.attacker, push.moves.data(), 0, why, 6));
    EXPECT_EQ(why[5], '\0');
    EXPECT_EQ(why[6], 'x') << "written past the given size";
    EXPECT_FALSE(CheckMateLine(push.start, 1, push.moves.data(), 1, nullptr, 0));
    EXPECT_FALSE(CheckMateLine(push.start, GOTE, push.moves.data(), 1, nullptr, 0)) << "wrong side";
    EXPECT_FALSE(CheckMateLine(push.start, push.attacker, nullptr, 1, nullptr, 0));
    EXPECT_TRUE(CheckMateLine(push.start, push.attacker, push.moves.data(), 1, nullptr, 0));

    // No defending king, or one already in check with the attacker to move.
    CorpusLine noKing = ReadCorpusLine("9/9/7GP/9/9/9/9/9/9 b - 1", "");
    EXPECT_FALSE(CheckMateLine(noKing.start, SENTE, push.moves.data(), 1, nullptr, 0));
    CorpusLine inCheck = ReadCorpusLine("7nk/8P/7G1/9/9/9/9/9/9 b - 1", "");
    std::string reason;
    EXPECT_FALSE(Check(inCheck, {Te(0x11, 0x12, 0, FU, 0x18)}, &reason));
}
