// The exhaustive mate reference (tests/common) against problems whose lengths and shortest
// first moves were listed by others, and on small positions whose values are plain.
#include "exhaustive_mate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/shogi.h"
#include "corpus_tsv.h"
#include "positions.h"

namespace {

std::string MoveText(Te move) {
    char text[11];
    move.Text(text, 0);
    return std::string(text, 10);
}

Board FromSfen(const char* sfen, int* side) {
    const TestPosition p = PositionFromSfen(sfen);
    EXPECT_TRUE(p.ok) << sfen;
    *side = p.side;
    return p.board;
}

bool LoadMal(const std::string& set, const std::string& id, Board* board, int* side) {
    const TestPosition p =
        PositionFromMal(std::string(KAZANE_TEST_DATA) + "/corpus/" + set + "/" + id + ".mal");
    if (!p.ok) return false;
    *board = p.board;
    *side = p.side;
    return true;
}

}  // namespace

std::vector<std::string> Texts(const std::vector<Te>& moves) {
    std::vector<std::string> texts;
    for (Te m : moves) texts.push_back(MoveText(m));
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Machine-made problems of one to seven plies: the listed length is the exact minimax
// length under plain rules, and the answers list every first move that mates in it. Graphs
// above the node limit are left out (the count of those compared is kept high enough).
TEST(ExhaustiveMate, CorpusLengthsAndShortestFirstMoves) {
    const std::vector<std::string> sets = {"nshogi_mate01", "yo_jissen",   "gts",
                                           "ya5m_mate03",   "ya5m_mate05", "ya5m_mate07"};
    std::map<std::string, std::map<std::string, std::vector<std::string>>> answers;
    for (const std::string& set : sets) {
        answers[set] = LoadCorpusAnswers(set);
        for (auto& entry : answers[set]) std::sort(entry.second.begin(), entry.second.end());
    }
    const std::vector<CorpusEntry> listed = CorpusEntriesOf(sets, 7);
    ASSERT_EQ(listed.size(), 180u);
    int compared = 0, tooBig = 0;
    long long largest = 0;
    for (const CorpusEntry& p : listed) {
        const std::string label = p.set + "/" + p.id;
        Board b;
        int side;
        ASSERT_TRUE(LoadMal(p.set, p.id, &b, &side)) << label;
        const OracleResult r = ExhaustiveMate(b, side, 12000, p.length);
        EXPECT_EQ(r.inconsistencies, 0) << label;
        if (r.outcome == OracleOutcome::kUnknown && r.noMateWithin < p.length) {
            ++tooBig;
            continue;
        }
        ++compared;
        largest = std::max<long long>(largest, r.nodes);
        ASSERT_EQ(r.outcome, OracleOutcome::kMate) << label;
        EXPECT_EQ(r.plies, p.length) << label;
        const std::vector<std::string>& want = answers[p.set][p.id + ".mal"];
        EXPECT_FALSE(want.empty()) << label;
        EXPECT_EQ(Texts(r.shortestFirstMoves), want) << label;
    }
    EXPECT_GE(compared, 140);
    printf(
        "[ oracle   ] %d problems agree in length and first moves (largest graph %lld), "
        "%d left out as too big\n",
        compared, largest, tooBig);
}

// Small positions whose values are plain, including the rules that are easy to get wrong.
TEST(ExhaustiveMate, RulesOnSmallPositions) {
    struct Case {
        const char* sfen;
        OracleOutcome outcome;
        int plies;
        std::vector<std::string> firsts;  // empty: not compared
    } cases[] = {
        // Gold drop on 1b, the one mate of the king boxed in at 1a by its own pawn's file.
        {"8k/9/8P/9/9/9/9/9/9 b G 1", OracleOutcome::kMate, 1, {"12金打　　"}},
        // Checks run out: the king takes or walks away from a lone gold drop.
        {"4k4/9/9/9/9/9/9/9/4K4 b G 1", OracleOutcome::kNoMate, -1, {}},
        // Nothing to check with.
        {"4k4/9/9/9/9/9/9/9/4P4 b - 1", OracleOutcome::kNoMate, -1, {}},
        // The only mating move would be a pawn drop on 1b (the knights cannot take it, the
        // knight on 2d guards it): not allowed, and nothing else mates.
        {"7nk/7n1/9/7N1/9/9/9/9/9 b P 1", OracleOutcome::kNoMate, -1, {}},
        // The same mate by a pawn moved there is legal, promoted or not (and the gold mates
        // there too).
        {"7nk/7n1/7GP/9/9/9/9/9/9 b - 1",
         OracleOutcome::kMate,
         1,
         {"12歩(13)　", "12歩成(13)", "12金(23)　"}},
    };
    for (const Case& c : cases) {
        int side;
        Board b = FromSfen(c.sfen, &side);
        const OracleResult r = ExhaustiveMate(b, side, 20000);
        EXPECT_EQ(r.inconsistencies, 0) << c.sfen;
        EXPECT_EQ(r.outcome, c.outcome) << c.sfen << " nodes " << r.nodes;
        EXPECT_EQ(r.plies, c.plies) << c.sfen;
        if (!c.firsts.empty()) {
            std::vector<std::string> want = c.firsts;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(Texts(r.shortestFirstMoves), want) << c.sfen;
        }
    }
}

// The rule variants: allowed, the refused pawn-drop mate mates at once; without plain checks
// only the promoting pawn move and the gold are left.
TEST(ExhaustiveMate, RuleVariantsShowWhereARuleDecides) {
    int side;
    Board refused = FromSfen("7nk/7n1/9/7N1/9/9/9/9/9 b P 1", &side);
    OracleRules dropMate;
    dropMate.pawnDropMate = true;
    const OracleResult r = ExhaustiveMate(refused, side, 20000, -1, dropMate);
    EXPECT_EQ(r.outcome, OracleOutcome::kMate);
    EXPECT_EQ(r.plies, 1);
    EXPECT_EQ(Texts(r.shortestFirstMoves), std::vector<std::string>{"12歩打　　"});
    EXPECT_GT(ExhaustiveMate(refused, side, 20000).pawnDropMatesLeftOut, 0);

    Board pushed = FromSfen("7nk/7n1/7GP/9/9/9/9/9/9 b - 1", &side);
    OracleRules noPlain;
    noPlain.plainChecks = false;
    const OracleResult q = ExhaustiveMate(pushed, side, 20000, 1, noPlain);
    EXPECT_EQ(q.outcome, OracleOutcome::kMate);
    std::vector<std::string> want = {"12歩成(13)", "12金(23)　"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Texts(q.shortestFirstMoves), want);
}

// A cut graph never passes for a complete one: below the bound nothing is claimed but what
// was proved.
TEST(ExhaustiveMate, CutGraphsSayWhatTheyProved) {
    Board b;
    int side;
    ASSERT_TRUE(LoadMal("ya5m_mate03", "0001", &b, &side));
    const OracleResult full = ExhaustiveMate(b, side, 100000, 3);
    ASSERT_EQ(full.outcome, OracleOutcome::kMate);
    EXPECT_EQ(full.plies, 3);

    const OracleResult shallow = ExhaustiveMate(b, side, 100000, 1);
    EXPECT_EQ(shallow.outcome, OracleOutcome::kUnknown);
    EXPECT_EQ(shallow.noMateWithin, 1);
    EXPECT_EQ(shallow.mateAtMost, -1);
    EXPECT_TRUE(shallow.shortestFirstMoves.empty());

    const OracleResult tiny = ExhaustiveMate(b, side, 50, 3);
    EXPECT_EQ(tiny.outcome, OracleOutcome::kUnknown);
    EXPECT_LT(tiny.noMateWithin, 3);
    EXPECT_LT(tiny.nodes, full.nodes);
}
