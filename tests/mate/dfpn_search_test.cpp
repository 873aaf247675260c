// The df-pn mate search: its root outcomes and messages, the proof-number rules of its nodes,
// the move-stack bound, and real problems whose answers are checked by an independent
// plain mate search.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/shogi.h"
#include "mate/counters.h"
#include "mate/dfpn.h"
#include "mate/dfpn_hash.h"
#include "mate/mate.h"
#include "corpus_tsv.h"
#include "positions.h"

namespace {

constexpr Mochigoma PAWN = 0x1;
constexpr Mochigoma GOLD = 0x100000;
constexpr Mochigoma ROOK = 0x10000000;

using Position = TestPosition;  // side: the attacker, to move

Position FromSfen(const char* sfen) {
    Position p = PositionFromSfen(sfen);
    EXPECT_TRUE(p.ok) << sfen;
    return p;
}

std::string CorpusPath(const std::string& set, const std::string& file) {
    return std::string(KAZANE_TEST_DATA) + "/corpus/" + set + "/" + file;
}

bool FromMal(const std::string& path, Position* p) {
    *p = PositionFromMal(path);
    return p->ok;
}

std::string MoveText(Te move, int orientation = 0) {
    char text[11];
    move.Text(text, orientation);
    return std::string(text, 10);
}

// One solve as the driver does it: fresh tables and counters.
struct Solve {
    int result;
    Te answer;
    std::string out;
    int restNodes;
};

Solve RunSolve(Position& p, int restNodes, Te answerBefore = Te(0)) {
    ClearHashDFPN();
    ZeroCounters();
    Solve s{0, answerBefore, "", restNodes};
    testing::internal::CaptureStdout();
    s.result = p.board.MateDFPN(p.side, DFPN_MAX_PLY, &s.answer, &s.restNodes);
    s.out = testing::internal::GetCapturedStdout();
    return s;
}

// Everything a solve must leave as it found it. Piece numbers may come back permuted among
// pieces of one kind, so they are only checked to describe the cells.
struct Snapshot {
    uint8_t ban[BAN_GUARD + BAN_SIZE];
    uint32_t kikiS[81], kikiG[81];
    int32_t pin[81];
    Mochigoma handS, handG;
    Kyokumen key;
    int32_t material;
    bool numbersDescribeCells = true;

    explicit Snapshot(const Board& b) {
        memcpy(ban, b.ban.cell, sizeof(ban));
        int i = 0;
        for (int file = 1; file <= 9; ++file)
            for (int rank = 1; rank <= 9; ++rank, ++i) {
                const int sq = MakeSquare(file, rank);
                kikiS[i] = b.kikiS[sq];
                kikiG[i] = b.kikiG[sq];
                pin[i] = b.pin[sq];
                if (b.ban[sq] != EMPTY)
                    numbersDescribeCells &=
                        b.knpos[b.kn[sq]] == sq && b.knkind[b.kn[sq]] == b.ban[sq];
            }
        handS = b.handS;
        handG = b.handG;
        key = b.hashKey;
        material = b.material;
    }
    bool operator==(const Snapshot& o) const {
        return memcmp(ban, o.ban, sizeof(ban)) == 0 && memcmp(kikiS, o.kikiS, sizeof(kikiS)) == 0 &&
               memcmp(kikiG, o.kikiG, sizeof(kikiG)) == 0 && memcmp(pin, o.pin, sizeof(pin)) == 0 &&
               handS == o.handS && handG == o.handG && key == o.key && material == o.material &&
               numbersDescribeCells && o.numbersDescribeCells;
    }
};

int CountEntries(const DFPNVal* table) {
    int used = 0;
    for (int i = 0; i < DFPN_TABLE_SIZE; ++i) used += table[i].Kyokumen != 0;
    return used;
}

// ---------------------------------------------------------------------------
// An independent mate check: plain AND/OR search over the slow reference check generator
// and the legal replies, no tables, no proof numbers.
// ---------------------------------------------------------------------------

bool DefenderMatedWithin(Board& b, int defender, int plies);

// The attacker, to move, mates within `plies` plies (its own move included).
bool AttackerMatesWithin(Board& b, int attacker, int plies) {
    if (plies < 1) return false;
    Te moves[MAX_MOVES];
    const int n = b.MakeChecks_old2(attacker, moves);
    for (int i = 0; i < n; ++i) {
        b.Move(attacker, moves[i]);
        const bool mates = DefenderMatedWithin(b, attacker ^ GOTE, plies - 1);
        b.UndoMove(attacker, moves[i]);
        if (mates) return true;
    }
    return false;
}

// The defender, to move and in check, is mated within `plies` plies whatever it replies.
bool DefenderMatedWithin(Board& b, int defender, int plies) {
    Te moves[MAX_MOVES];
    const int n = b.GenMoves(defender, moves);
    if (n == 0) return b.InCheck(defender);
    if (plies < 2) return false;
    for (int i = 0; i < n; ++i) {
        b.Move(defender, moves[i]);
        const bool mated = AttackerMatesWithin(b, defender ^ GOTE, plies - 1);
        b.UndoMove(defender, moves[i]);
        if (!mated) return false;
    }
    return true;
}

// Plies to mate after the attacker's `first` move (shortest, by deepening), or -1 when the
// defender survives `limit` plies.
int PliesToMateAfter(Board& b, int attacker, Te first, int limit) {
    b.Move(attacker, first);
    int found = -1;
    if (b.InCheck(attacker ^ GOTE))
        for (int plies = 0; plies <= limit && found < 0; plies += 2)
            if (DefenderMatedWithin(b, attacker ^ GOTE, plies)) found = plies;
    b.UndoMove(attacker, first);
    return found;
}

// Restores the stack bound however a test ends.
struct StackLimitGuard {
    int saved = dfpnStackLimit;
    ~StackLimitGuard() { dfpnStackLimit = saved; }
};

}  // namespace

// ---------------------------------------------------------------------------
// Root outcomes and their messages
// ---------------------------------------------------------------------------

TEST(MateDFPN, DefenderKingAlreadyAttackedIsMateAtOnce) {
    Position p = FromSfen("4k4/4G4/9/9/9/9/9/9/4K4 b G 1");
    const Te untouched(0x1234567);
    Solve s = RunSolve(p, 1000, untouched);
    EXPECT_EQ(s.result, TSUMI);
    EXPECT_EQ(s.answer.value, untouched.value);  // no move to name
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.restNodes, 1000);
    EXPECT_EQ(called_Board_MateDFPN, 1u);
    EXPECT_EQ(called_Board_CheckMateDFPN, 0u);
    EXPECT_EQ(tsume_nodes, 0u);
    EXPECT_EQ(CountEntries(HashS) + CountEntries(HashG), 0);
}

TEST(MateDFPN, NoCheckIsNoMateWithOneEntry) {
    Position p = FromSfen("4k4/9/9/9/9/9/9/9/4K4 b 2gp 1");
    Solve s = RunSolve(p, 1000);
    EXPECT_EQ(s.result, FUTSUMI);
    EXPECT_EQ(s.out, "PN=987654321で不詰\nRest nodes=1000\n");
    EXPECT_EQ(tsume_nodes, 1u);
    EXPECT_EQ(CountEntries(HashS), 1);
    EXPECT_EQ(CountEntries(HashG), 0);
    DFPNVal* root = FindExactDFPN(p.board.hashKey, p.board.handS, SENTE);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->pn, DFPN_INFINITE);
    EXPECT_EQ(root->dn, 0);
    EXPECT_EQ(root->depth, 0);
    // The defender's full count of every kind the attacker lacks: two golds and a pawn.
    EXPECT_EQ(root->DP, 2 * GOLD + PAWN);
    EXPECT_EQ(root->PP, HAND_NONE);
}

TEST(MateDFPN, MateInOneNamesTheMatingDrop) {
    Position p = FromSfen("4k4/9/4G4/9/9/9/9/9/4K4 b G 1");
    Solve s = RunSolve(p, 1000);
    EXPECT_EQ(s.result, TSUMI);
    EXPECT_EQ(MoveText(s.answer), "52金打　　");
    EXPECT_EQ(s.out.substr(0, s.out.find('\n') + 1), "PN=0で詰み\n");
    EXPECT_EQ(s.out.substr(s.out.find('\n') + 1),
              "Rest nodes=" + std::to_string(s.restNodes) + "\n");
    EXPECT_LT(s.restNodes, 1000);
    EXPECT_EQ(PliesToMateAfter(p.board, p.side, s.answer, 0), 0);
}

TEST(MateDFPN, NoBudgetLeavesTheRootUndecided) {
    Position p = FromSfen("4k4/9/4G4/9/9/9/9/9/4K4 b G 1");
    const Te untouched(0x1234567);
    Solve s = RunSolve(p, 0, untouched);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.out, "Rest nodes=0\n");
    EXPECT_EQ(s.answer.value, untouched.value);
    EXPECT_EQ(called_Board_AntiCheckMateDFPN, 0u);
}

TEST(MateDFPN, GoteAttackerAndBudgetRunningOut) {
    // A mate in seven with gote to move: a tiny budget ends it undecided, a fair one solves it.
    Position p = FromSfen(
        "l4kpnl/3G1s3/p1npgp1+Pp/2r3P2/1p3P2P/2p1S4/PP2+b1N+s1/2GG3r1/1N2K3L w SL2Pb3p 96");
    ASSERT_EQ(p.side, GOTE);
    Solve small = RunSolve(p, 10);
    EXPECT_EQ(small.result, 0);
    EXPECT_EQ(small.out, "Rest nodes=0\n");
    Solve full = RunSolve(p, 1500000);
    ASSERT_EQ(full.result, TSUMI);
    EXPECT_GT(PliesToMateAfter(p.board, p.side, full.answer, 10), 0);
}

// ---------------------------------------------------------------------------
// Node rules
// ---------------------------------------------------------------------------

TEST(CalcSumDFPN, InterpositionsOnOneSquareCountOnce) {
    // The gote king on 1一 is checked by a rook on file 1; the only replies are drops between
    // (or, in the last case, two captures of the checker, which are not folded together).
    struct Case {
        const char* sfen;
        int replies;
        int pn;
    } cases[] = {
        {"8k/6G2/8R/9/9/9/9/9/K8 w gsp 1", 3, 2},  // three pieces on 1二: 1 + 3 - 2 - 1 + 1
        {"8k/6G2/9/9/8R/9/9/9/K8 w g 1", 3, 3},    // one piece on 1二, 1三, 1四
        {"8k/6G2/9/8R/9/9/9/9/K8 w gs 1", 4, 3},   // two pieces on each of two squares
        {"8k/6Gs1/7gR/9/9/9/9/9/K8 w - 1", 2, 2},  // two captures on 1三
    };
    for (const Case& c : cases) {
        Position p = FromSfen(c.sfen);
        ClearHashDFPN();
        Te moves[MAX_MOVES];
        const int n = p.board.GenMoves(GOTE, moves);
        ASSERT_EQ(n, c.replies) << c.sfen;
        Mochigoma PP = 0x7777, DP = 0x5555;
        int pn = -1, dn = -1;
        p.board.CalcSumDFPN(GOTE, 1, n, moves, 0, &PP, &DP, &pn, &dn);
        EXPECT_EQ(pn, c.pn) << c.sfen;
        EXPECT_EQ(dn, 1) << c.sfen;
        EXPECT_EQ(PP, HAND_NONE) << c.sfen;
        EXPECT_EQ(DP, Mochigoma(0x5555)) << c.sfen;
    }
}

TEST(SelectBest, ChoosesAsTheSearchDoesAndCountsItsLookups) {
    // Attacker: the bishop's promoting and plain checks; the plain one is only looked at once
    // non-promotions are tried, and a proved child ends the choice.
    Position p = FromSfen("8k/5B3/9/9/9/9/9/9/K8 b - 1");
    Te checks[MAX_MOVES];
    uint8_t seen = 0;
    ASSERT_EQ(p.board.MakeChecks(SENTE, checks, &seen), 2);
    ClearHashDFPN();
    ZeroCounters();
    StoreDFPN(p.board.NextKyokumen(checks[0]), p.board.handG, HAND_NONE, HAND_NONE, 3, 4, 1, Te(0),
              GOTE);
    StoreDFPN(p.board.NextKyokumen(checks[1]), p.board.handG, 0, HAND_NONE, 0, DFPN_INFINITE, 1,
              Te(0), GOTE);
    int pn, dn, second;
    EXPECT_EQ(p.board.SelectBestCheck(SENTE, 2, checks, 0, 0, &pn, &dn, &second), 0);
    EXPECT_EQ(pn, 3);
    EXPECT_EQ(dn, 4);
    EXPECT_EQ(second, DFPN_INFINITE);
    EXPECT_EQ(hashHits, 1u);
    EXPECT_EQ(p.board.SelectBestCheck(SENTE, 2, checks, 1, 0, &pn, &dn, &second), 1);
    EXPECT_EQ(pn, 0);
    EXPECT_EQ(dn, DFPN_INFINITE);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(hashHits, 3u);
    EXPECT_EQ(called_Board_SelectBestCheck, 2u);

    // Defender: three drops on one square; the disproved reply is chosen, every reply looked at.
    Position q = FromSfen("8k/6G2/8R/9/9/9/9/9/K8 w gsp 1");
    Te replies[MAX_MOVES];
    ASSERT_EQ(q.board.GenMoves(GOTE, replies), 3);
    ClearHashDFPN();
    ZeroCounters();
    StoreDFPN(q.board.NextKyokumen(replies[1]), q.board.handS, HAND_NONE, 0, DFPN_INFINITE, 0, 2,
              Te(0), SENTE);
    EXPECT_EQ(q.board.SelectBestAntiCheck(GOTE, 3, replies, 0, 1, &pn, &dn, &second), 1);
    EXPECT_EQ(pn, DFPN_INFINITE);
    EXPECT_EQ(dn, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(hashHits, 1u);
}

TEST(CheckMateDFPN, OnlyUnpromotingChecksLeftIsDisprovedWithEmptyDP) {
    // The bishop checks from 3三 promoted or not. The promoted form is already disproved, and
    // the plain one does not count until a pawn-drop mate has been met.
    Position p = FromSfen("8k/5B3/9/9/9/9/9/9/K8 b - 1");
    Te checks[MAX_MOVES];
    uint8_t seen = 0;
    ASSERT_EQ(p.board.MakeChecks(SENTE, checks, &seen), 2);
    ASSERT_EQ(checks[0].promote(), 1);
    ASSERT_EQ(checks[1].unpromote(), 1);
    for (uint8_t flag : {0, 1}) {
        ClearHashDFPN();
        ZeroCounters();
        StoreDFPN(p.board.NextKyokumen(checks[0]), p.board.handG, HAND_NONE, 0, DFPN_INFINITE, 0, 1,
                  Te(0), GOTE);
        Mochigoma PP = HAND_NONE, DP = HAND_NONE;
        int pn = DFPN_LIMIT, dn = DFPN_LIMIT, rest = 0;  // no budget: one look at the children
        Te best(0);
        uint8_t dropMateSeen = flag;
        const int r = p.board.CheckMateDFPN(SENTE, 0, DFPN_MAX_PLY, &PP, &DP, &pn, &dn,
                                            dfpnMoveStack, &best, &dropMateSeen, &rest);
        if (flag == 0) {
            EXPECT_EQ(r, DFPN_INFINITE);
            EXPECT_EQ(pn, DFPN_INFINITE);
            EXPECT_EQ(dn, 0);
            EXPECT_EQ(DP, 0u);
            DFPNVal* e = FindExactDFPN(p.board.hashKey, p.board.handS, SENTE);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->dn, 0);
            EXPECT_EQ(e->DP, 0u);
        } else {
            EXPECT_EQ(r, DFPN_ABORT);  // the plain bishop move is open and wants searching
        }
    }
}

TEST(CheckMateDFPN, ProofPiecesThroughAGoldDropAndADragonCapture) {
    // Mate by a gold drop: the drop adds a gold to the mated child's proof pieces {pawn}.
    {
        Position p = FromSfen("8k/9/8G/9/9/9/9/9/K8 b GP 1");
        Solve s = RunSolve(p, 100000);
        ASSERT_EQ(s.result, TSUMI);
        ASSERT_EQ(s.answer.from(), 0);
        p.board.Move(SENTE, s.answer);
        DFPNVal* child = FindExactDFPN(p.board.hashKey, p.board.handG, GOTE);
        p.board.UndoMove(SENTE, s.answer);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->PP, PAWN);
        DFPNVal* root = FindExactDFPN(p.board.hashKey, p.board.handS, SENTE);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->pn, 0);
        EXPECT_EQ(root->PP, PAWN + GOLD);
    }
    // Mate by capturing a dragon: the captured piece is promoted, so the set stays as it is.
    {
        Position p = FromSfen("8k/8+r/8G/8L/9/9/9/9/K8 b P 1");
        Solve s = RunSolve(p, 100000);
        ASSERT_EQ(s.result, TSUMI);
        ASSERT_EQ(MoveText(s.answer), "12金(13)　");
        p.board.Move(SENTE, s.answer);
        DFPNVal* child = FindExactDFPN(p.board.hashKey, p.board.handG, GOTE);
        p.board.UndoMove(SENTE, s.answer);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->PP, PAWN + ROOK);
        DFPNVal* root = FindExactDFPN(p.board.hashKey, p.board.handS, SENTE);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->PP, PAWN + ROOK);
    }
}

TEST(MateDFPN, PawnDropMateLetsUnpromotingMovesIn) {
    // Gote mates in three (99角成(88) first); a pawn drop on the way would be mate and is left out,
    // and from then on the non-promoting 99角(88) is a candidate too, and it is what the search
    // proves (a mate in five).
    Position p =
        FromSfen("1rg5l/9/3p1g1p1/2p4Pp/P2Ppkl2/NPP6/1K1SPP1+b1/1bG1G4/L+r6+s w 3P2s3nl3p 144");
    Solve s = RunSolve(p, 1500000);
    ASSERT_EQ(s.result, TSUMI);
    EXPECT_EQ(pawnDropMateSeen, 1);
    EXPECT_EQ(s.answer.unpromote(), 1);
    EXPECT_EQ(MoveText(s.answer), "99角(88)　");
    EXPECT_GE(PliesToMateAfter(p.board, p.side, s.answer, 6), 2);
    // A solve that never meets a pawn-drop mate leaves the flag clear.
    Position q = FromSfen("4k4/9/4G4/9/9/9/9/9/4K4 b G 1");
    RunSolve(q, 1000);
    EXPECT_EQ(pawnDropMateSeen, 0);
}

// ---------------------------------------------------------------------------
// The move-stack bound
// ---------------------------------------------------------------------------

TEST(MateDFPN, MoveStackBoundIsNeverWrittenPast) {
    StackLimitGuard guard;
    constexpr uint32_t CANARY = 0xA5C3A5C3;
    struct Case {
        const char* sfen;
        int limitAfterRootList;  // room beyond the root's list, in moves
        int result;
    } cases[] = {
        // Room for the defender's replies after the root's checks: a mate in one is seen. (A
        // defender node whose replies have no room spins until the budget is gone, as at the
        // ply limit, so the mating check must be the one tried first.)
        // The knight drop is the only check and mates.
        {"7nk/7nn/9/9/9/9/9/9/K8 b N 1", MAX_MOVES, TSUMI},
        // A mate in three needs the lists of three plies; with two it stays undecided.
        {"5k3/4P1P2/5+S3/4B4/9/9/9/9/9 b 2rb4g3s4n4l16p 1", MAX_MOVES, 0},
        // Not even the root's own list fits.
        {"4k4/9/4G4/9/9/9/9/9/4K4 b G 1", -MAX_MOVES, 0},
    };
    for (const Case& c : cases) {
        Position p = FromSfen(c.sfen);
        Te checks[MAX_MOVES];
        uint8_t seen = 0;
        const int rootMoves = p.board.MakeChecks(p.side, checks, &seen);
        dfpnStackLimit = std::max(1, rootMoves + c.limitAfterRootList);
        const int canaryEnd = std::min(DFPN_STACK_SIZE, dfpnStackLimit + 4 * MAX_MOVES);
        for (int i = dfpnStackLimit; i < canaryEnd; ++i) dfpnMoveStack[i] = Te(CANARY);
        const Snapshot before(p.board);
        Solve s = RunSolve(p, 20000);
        EXPECT_EQ(s.result, c.result) << c.sfen;
        if (s.result == TSUMI) {
            EXPECT_EQ(PliesToMateAfter(p.board, p.side, s.answer, 0), 0) << c.sfen;
        }
        int touched = 0;
        for (int i = dfpnStackLimit; i < canaryEnd; ++i)
            touched += dfpnMoveStack[i].value != CANARY;
        EXPECT_EQ(touched, 0) << c.sfen;
        EXPECT_TRUE(Snapshot(p.board) == before) << c.sfen;
    }
}

// ---------------------------------------------------------------------------
// Solves are independent
// ---------------------------------------------------------------------------

TEST(MateDFPN, ClearedTablesAndCountersMakeSolvesRepeatable) {
    Position fresh;
    ASSERT_TRUE(FromMal(CorpusPath("ya5m_mate07", "0001.mal"), &fresh));
    Position p = fresh;
    Solve first = RunSolve(p, 1500000);
    ASSERT_EQ(first.result, TSUMI);
    const uint32_t nodes = tsume_nodes, calls = called_Board_CheckMateDFPN, hits = hashHits;
    EXPECT_GT(CountEntries(HashS), 0);
    EXPECT_GT(CountEntries(HashG), 0);

    ClearHashDFPN();
    EXPECT_EQ(CountEntries(HashS) + CountEntries(HashG), 0);
    bool allZero = true;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(HashG);
    for (size_t i = 0; i < sizeof(HashG) && allZero; ++i) allZero = bytes[i] == 0;
    EXPECT_TRUE(allZero);
    ZeroCounters();
    EXPECT_EQ(tsume_nodes | hashHits | superiorHits | hashCollisions | hashReplacements |
                  hashOverflows | called_Board_MateDFPN | called_Board_CheckMateDFPN |
                  called_Board_AntiCheckMateDFPN | called_Board_CalcMinDFPN |
                  called_Board_CalcSumDFPN | called_Board_SelectBestCheck |
                  called_Board_SelectBestAntiCheck,
              0u);
    uint32_t plySum = 0;
    for (uint32_t v : tsumePlyNodes) plySum |= v;
    EXPECT_EQ(plySum, 0u);

    p = fresh;  // the move order follows piece numbers, which a solve may permute
    Solve second = RunSolve(p, 1500000);
    EXPECT_EQ(second.result, TSUMI);
    EXPECT_EQ(second.answer.value, first.answer.value);
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(tsume_nodes, nodes);
    EXPECT_EQ(called_Board_CheckMateDFPN, calls);
    EXPECT_EQ(hashHits, hits);
}

// ---------------------------------------------------------------------------
// Real problems
// ---------------------------------------------------------------------------

TEST(MateDFPN, CorpusAnswersReallyMate) {
    const std::vector<std::string> sets = {"gts",         "yo_jissen",   "ya5m_mate03",
                                           "ya5m_mate05", "ya5m_mate07", "nshogi_mate01"};
    const std::vector<CorpusEntry> problems = CorpusEntriesOf(sets, 99);
    ASSERT_EQ(problems.size(), 180u);
    std::map<std::string, std::map<std::string, std::vector<std::string>>> answers;
    for (const std::string& set : sets) answers[set] = LoadCorpusAnswers(set);

    int notListed = 0, longer = 0;
    for (const CorpusEntry& problem : problems) {
        const std::string file = problem.id + ".mal";
        const std::string label = problem.set + "/" + file;
        Position p;
        ASSERT_TRUE(FromMal(CorpusPath(problem.set, file), &p)) << label;
        const Snapshot before(p.board);
        Solve s = RunSolve(p, 1500000);
        EXPECT_TRUE(Snapshot(p.board) == before) << label;
        ASSERT_EQ(s.result, TSUMI) << label;
        // df-pn need not find the shortest mate, but what it names must mate. Its mates here
        // are at most eight plies longer than the listed ones (a mate in one found as nine).
        const int slack = 8;
        const int after = PliesToMateAfter(p.board, p.side, s.answer, problem.length + slack - 1);
        EXPECT_GE(after, 0) << label << " " << MoveText(s.answer) << " does not mate within "
                            << problem.length + slack << " plies";
        if (after + 1 > problem.length) ++longer;
        const std::vector<std::string>& listed = answers[problem.set][file];
        ASSERT_FALSE(listed.empty()) << label;
        bool found = false;
        for (const std::string& move : listed) found |= move == MoveText(s.answer);
        if (!found) ++notListed;
    }
    printf(
        "[ corpus   ] %zu problems mated; %d first moves not among the listed ones, %d mates "
        "longer than listed\n",
        problems.size(), notListed, longer);
}

// The numbers below pin the search's behaviour: any change of node order, thresholds or
// table use shows here, and the hash counters show any lookup counted differently. Work that
// only makes the search faster must keep them exactly; a deliberate change of the search
// regenerates them from the failure messages. (They hang together: every SelectBestCheck is
// followed by one defender node, every SelectBestAntiCheck by one attacker node below the
// root.)
TEST(MateDFPN, NodeCountSignature) {
    struct Signature {
        const char* set;
        const char* file;
        uint32_t tsumeNodes, mate, checkMate, antiCheckMate, calcMin, calcSum, selectBest,
            selectBestAnti, hits, superior, collisions;
    } signatures[] = {
        {"gts", "gts-029c2c3b62a3.mal", 36, 1, 15, 21, 28, 29, 21, 14, 122, 19, 0},
        {"gts", "gts-067e8c17282b.mal", 82, 1, 32, 50, 75, 79, 50, 31, 535, 78, 0},
        {"yo_jissen", "yo-1-1392.mal", 16, 1, 3, 13, 15, 14, 13, 2, 68, 1, 0},
        {"nshogi_mate01", "0028.mal", 83, 1, 13, 70, 76, 81, 70, 12, 726, 164, 0},
        {"ya5m_mate03", "0017.mal", 878, 1, 286, 592, 852, 860, 592, 285, 10361, 3958, 0},
        {"ya5m_mate05", "0001.mal", 530, 1, 172, 358, 519, 521, 358, 171, 5295, 2153, 0},
        {"ya5m_mate07", "0001.mal", 100, 1, 30, 70, 94, 96, 70, 29, 520, 88, 0},
        {"ya5m_mate07", "0012.mal", 538, 1, 220, 318, 512, 516, 318, 219, 3425, 252, 0},
        {"ya5m_mate09", "0001.mal", 2017, 1, 728, 1289, 1988, 1998, 1289, 727, 19716, 3204, 10},
        {"ya5m_mate11", "0001.mal", 5621, 1, 1994, 3627, 5538, 5550, 3627, 1993, 68561, 23903, 24},
        {"zukou", "050.mal", 292529, 1, 119921, 172608, 289798, 290076, 172608, 119920, 4542634,
         1659450, 26205},
    };
    for (const Signature& sig : signatures) {
        Position p;
        ASSERT_TRUE(FromMal(CorpusPath(sig.set, sig.file), &p)) << sig.file;
        Solve s = RunSolve(p, 1500000);
        EXPECT_EQ(s.result, TSUMI) << sig.file;
        const uint32_t got[] = {tsume_nodes,
                                called_Board_MateDFPN,
                                called_Board_CheckMateDFPN,
                                called_Board_AntiCheckMateDFPN,
                                called_Board_CalcMinDFPN,
                                called_Board_CalcSumDFPN,
                                called_Board_SelectBestCheck,
                                called_Board_SelectBestAntiCheck,
                                hashHits,
                                superiorHits,
                                hashCollisions};
        const uint32_t want[] = {sig.tsumeNodes, sig.mate,     sig.checkMate,  sig.antiCheckMate,
                                 sig.calcMin,    sig.calcSum,  sig.selectBest, sig.selectBestAnti,
                                 sig.hits,       sig.superior, sig.collisions};
        std::string row = std::string("{\"") + sig.set + "\", \"" + sig.file + "\"";
        for (uint32_t v : got) row += ", " + std::to_string(v);
        row += "},";
        EXPECT_EQ(memcmp(got, want, sizeof(got)), 0) << row;
    }
}
