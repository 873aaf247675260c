// The proof- and disproof-hand rules of the hard-problem solver: the arithmetic on its own, and
// the hands its table keeps, against the solver itself: a proof hand must still mate when the
// attacker holds just it, a disproof hand must still fail when the attacker holds all of it.
#include "mate/mate_hands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "board/shogi.h"
#include "mate/mate.h"
#include "mate/mate_search.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"
#include "sfen.h"

namespace {

Mochigoma Hand(int pawns, int golds, int silvers = 0, int rooks = 0) {
    return Mochigoma(pawns) * HandUnit[FU] + Mochigoma(golds) * HandUnit[KI] +
           Mochigoma(silvers) * HandUnit[GI] + Mochigoma(rooks) * HandUnit[HI];
}

TEST(MateHands, ChildHandsSeenBeforeTheAttackersMove) {
    // 5a: the king; the attacker drops a gold on 5b, or its silver on 5c takes a pawn on 5b.
    unsigned char cells[81] = {};
    int hands[24] = {};
    int side = 0;
    ASSERT_TRUE(SfenToDiagram("4k4/4p4/4S4/9/9/9/9/9/9 b G 1", cells, hands, &side));
    Board board(cells, hands);
    Te moves[MAX_MOVES];
    uint8_t seen = 0;
    const int n = board.MakeChecks(SENTE, moves, &seen);
    Te drop(0), capture(0);
    for (int i = 0; i < n; ++i) {
        if (moves[i].IsDrop() && (moves[i].piece() & 7) == KI) drop = moves[i];
        if (!moves[i].IsDrop() && moves[i].capture() != 0 && !moves[i].promote())
            capture = moves[i];
    }
    ASSERT_TRUE(drop.IsDrop());
    ASSERT_NE(capture.capture(), 0u);

    EXPECT_EQ(HandAfterAttack(Hand(0, 1), drop), Hand(0, 0));
    EXPECT_EQ(HandAfterAttack(Hand(0, 1), capture), Hand(1, 1));
    // A proof after the drop needs the gold before it; one after the capture needs the pawn
    // only if it needs more than the capture gave.
    EXPECT_EQ(ProofBeforeAttack(Hand(0, 0), drop), Hand(0, 1));
    EXPECT_EQ(ProofBeforeAttack(Hand(1, 0), capture), Hand(0, 0));
    EXPECT_EQ(ProofBeforeAttack(Hand(0, 1), capture), Hand(0, 1));
    // A disproof after the drop holds with one gold more before it, up to the four of a set;
    // one after the capture with one pawn less.
    EXPECT_EQ(DisproofBeforeAttack(Hand(0, 1), drop), Hand(0, 2));
    EXPECT_EQ(DisproofBeforeAttack(Hand(0, 4), drop), Hand(0, 4));
    EXPECT_EQ(DisproofBeforeAttack(Hand(2, 1), capture), Hand(1, 1));
    EXPECT_EQ(DisproofBeforeAttack(Hand(0, 1), capture), Hand(0, 1));
}

TEST(MateHands, PiecewiseAndLimits) {
    EXPECT_EQ(PiecewiseMin(Hand(3, 1, 2), Hand(1, 2, 0, 1)), Hand(1, 1));
    EXPECT_EQ(PiecewiseMax(Hand(3, 1, 2), Hand(1, 2, 0, 1)), Hand(3, 2, 2, 1));
    EXPECT_EQ(PiecewiseMax(Hand(18, 4), Hand(17, 4)), Hand(18, 4));  // the pawn field is wide
    // Kinds the attacker holds none of are not covered by its disproof.
    EXPECT_EQ(LimitToHeldKinds(Hand(2, 2, 1), Hand(1, 0, 3)), Hand(2, 0, 1));
    // Against a check that can be blocked, the attacker keeps what the defender lacks.
    EXPECT_EQ(KeepDefenderLacks(Hand(0, 0), Hand(2, 1), Hand(3, 0)), Hand(0, 1));
    // Without a check: every hand of the kinds held, up to what the defender's hand adds.
    EXPECT_EQ(NoCheckDisproof(Hand(1, 0, 1), Hand(17, 0, 3)), Hand(18, 0, 4));
    EXPECT_EQ(MissingKinds(Hand(1, 0, 1), Hand(2, 3, 4)), Hand(0, 3));
}

// The SFEN of a position with the attacker (sente) holding `attacker` and gote its own hand.
std::string WithAttackerHand(const std::string& sfen, Mochigoma attacker) {
    std::string fields[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t end = sfen.find(' ', at);
        fields[i] = sfen.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? sfen.size() : end + 1;
    }
    static const char letters[] = " PLNSGBR";
    std::string hand;
    for (int kind = HI; kind >= FU; --kind) {
        const int n = HandCount(attacker, kind);
        if (n == 0) continue;
        if (n > 1) hand += std::to_string(n);
        hand += letters[kind];
    }
    // Gote's part of the hand: its counts and lower-case letters.
    std::string gote;
    for (size_t i = 0; i < fields[2].size(); ++i) {
        size_t j = i;
        while (j < fields[2].size() && fields[2][j] >= '0' && fields[2][j] <= '9') ++j;
        if (j < fields[2].size() && fields[2][j] >= 'a' && fields[2][j] <= 'z')
            gote += fields[2].substr(i, j - i + 1);
        i = j;
    }
    const std::string all = hand + gote;
    return fields[0] + " " + fields[1] + " " + (all.empty() ? "-" : all) + " 1";
}

// Sente attacks and holds pieces: the hands have something to say.
bool AttackerHoldsPieces(const std::string& sfen) {
    const size_t side = sfen.find(' ');
    if (sfen.compare(side, 3, " b ") != 0) return false;
    const size_t hand = side + 3;
    const std::string field = sfen.substr(hand, sfen.find(' ', hand) - hand);
    for (char c : field)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

MateSolver solver;
MateOutcome outcome;
constexpr int kRefused = -1;  // the SFEN reader refused the position

int FirstProof(const std::string& sfen, uint64_t nodes, Mochigoma* rootHand) {
    unsigned char cells[81];
    int hands[24], side = 0;
    if (!SfenToDiagram(sfen.c_str(), cells, hands, &side)) return kRefused;
    Board board(cells, hands);
    MateLimits limits;
    limits.maxNodes = nodes;
    limits.shortest = false;
    const int result = SolveMate(solver, board, side, limits, nullptr, nullptr, &outcome);
    if (rootHand != nullptr) {
        const uint32_t noPath[1] = {0};
        MateProbe p;
        p.pn = 1, p.dn = 1, p.work = 0, p.best = 0, p.length = 0;
        p.repetition = p.pathOrPawnDrop = p.bounded = false;
        solver.table.Probe(MatePositionKey(board.hashKey, true), board.Hand(side), MATE_UNBOUNDED,
                           noPath, 0, &p);
        *rootHand = p.pieces;
    }
    return result;
}

// Corpus problems changed by one piece (the mates of tests/data/nonmate/mates.tsv and the
// no-mates of derived.sfen) where sente attacks holding pieces: the root's proof hand alone
// mates, the root's disproof hand fails.
TEST(MateHands, RootHandsHoldWhenTheAttackerHoldsJustThem) {
    ASSERT_TRUE(MateSolverResize(solver, 64));
    int proofs = 0, disproofs = 0;
    std::ifstream mates(std::string(KAZANE_TEST_DATA) + "/nonmate/mates.tsv");
    std::ifstream nonmates(std::string(KAZANE_TEST_DATA) + "/nonmate/derived.sfen");
    ASSERT_TRUE(mates && nonmates);
    std::string line;
    while (std::getline(mates, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string sfen = line.substr(line.find('\t', line.find('\t') + 1) + 1);
        const std::string position = sfen.substr(0, sfen.find('\t'));
        if (!AttackerHoldsPieces(position)) continue;
        Mochigoma proof = 0;
        if (FirstProof(position, 20000, &proof) != TSUMI) continue;
        EXPECT_EQ(FirstProof(WithAttackerHand(position, proof), 200000, nullptr), TSUMI)
            << position << " proof hand " << std::hex << proof;
        ++proofs;
    }
    while (std::getline(nonmates, line)) {
        if (line.rfind("sfen ", 0) != 0) continue;
        const std::string position = line.substr(5);
        if (!AttackerHoldsPieces(position)) continue;
        Mochigoma disproof = 0;
        if (FirstProof(position, 20000, &disproof) != FUTSUMI) continue;
        // A disproof hand may hold more than the set leaves the attacker: no such position.
        const int result = FirstProof(WithAttackerHand(position, disproof), 200000, nullptr);
        if (result == kRefused) continue;
        EXPECT_NE(result, TSUMI) << position << " disproof hand " << std::hex << disproof;
        ++disproofs;
    }
    EXPECT_GE(proofs, 200);
    EXPECT_GE(disproofs, 100);
}

}  // namespace
