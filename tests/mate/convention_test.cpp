// The composers' convention (futile interpositions not counted): the rules' pieces, the search
// against a reference straight from the definition, and the check of a line's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/shogi.h"
#include "board/usi_move.h"
#include "convention_reference.h"
#include "mate/convention_check.h"
#include "mate/convention_search.h"
#include "mate/convention_solver.h"
#include "mate/interposition.h"
#include "mate/mate.h"
#include "mate/mate_solver.h"
#include "positions.h"

namespace {

// A small position with a futile and a non-futile interposition. After 5e5a+ the defender may
// drop its knight on 4a or 3a, or move the king; one drop is futile, the other not. Under plain
// rules the defender holds out to 9 plies with a futile interposition at ply 8; under the
// convention the mate takes 7.
const char* const TWO_INTERPOSITIONS = "7k1/8n/9/9/4R2G1/8l/9/9/9 b Rn 1";
// Another, where the last check leaves only futile drops between a dragon and the king.
const char* const FUTILE_CHAIN = "8k/9/5PG2/4R4/9/9/9/9/9 b NLgsn 1";
// Found by comparing the search with the reference on random positions: after G*1c 1b1a the
// dragon's check along the first rank leaves the defender nothing but interpositions, which
// the capture that follows does not mate at once, so none is futile (7 plies, not 5). A search
// that let such interpositions be futile whenever their capture mated within the plies left
// read 5.
const char* const ONLY_INTERPOSITIONS = "9/8k/9/5+R3/9/8N/9/9/9 b GLrgsl 1";

TestPosition FromSfen(const char* sfen) {
    TestPosition p = PositionFromSfen(sfen);
    EXPECT_TRUE(p.ok) << sfen;
    return p;
}

Te Usi(const Board& b, int side, const char* text) {
    Te te(0);
    EXPECT_TRUE(UsiToTe(b, side, text, &te)) << text;
    return te;
}

MateSolver plain;
ConventionSearch search;

class Convention : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(MateSolverResize(plain, 16));
        ASSERT_TRUE(ConventionSearchResize(search, 16));
    }
    void SetUp() override {
        MateSolverNewSolve(plain);
        ConventionNewSolve(search);
    }
    int Within(Board& b, int attacker, bool attackerToMove, int bound, int* length = nullptr) {
        int plies = 0;
        ConventionCount count;
        MateLimits limits;
        const int r = ConventionWithin(search, plain, b, attacker, attackerToMove, 0, bound,
                                       limits, &plies, &count);
        if (length != nullptr) *length = plies;
        lastStop = count.stop;
        return r;
    }
    MateStop lastStop = MateStop::kNone;
    // The shortest mate under the convention, up from one ply, or 0 when none within `bound`.
    int Shortest(Board& b, int attacker, bool attackerToMove, int bound) {
        for (int n = attackerToMove ? 1 : 0; n <= bound; n += 2) {
            const int r = Within(b, attacker, attackerToMove, n);
            EXPECT_NE(r, 0) << "bound " << n << " attacker to move " << attackerToMove << " stop " << int(lastStop);
            if (r == TSUMI) return n;
        }
        return -1;
    }
};

// Handing a piece over keeps the board as one built with the piece in the other hand, and the
// piece can be dropped by its new owner.
TEST_F(Convention, HandOverIsTheOtherHandsPiece) {
    TestPosition p = FromSfen("4k4/9/4P4/9/9/9/9/9/4K4 b GSp 1");
    TestPosition q = FromSfen("4k4/9/4P4/9/9/9/9/9/4K4 b Gsp 1");
    Board b = p.board;
    ASSERT_TRUE(HandOver(b, SENTE, GI));
    EXPECT_EQ(b.handS, q.board.handS);
    EXPECT_EQ(b.handG, q.board.handG);
    EXPECT_EQ(b.hashKey, q.board.hashKey);
    EXPECT_EQ(b.material, q.board.material);
    EXPECT_EQ(memcmp(&b.ban, &q.board.ban, sizeof(b.ban)), 0);
    EXPECT_FALSE(HandOver(b, SENTE, GI));  // none left
    const Te drop = Usi(b, GOTE, "S*5h");
    const Board before = b;
    b.Move(GOTE, drop);
    EXPECT_EQ(HandCount(b.handG, GI), 0);
    b.UndoMove(GOTE, drop);
    EXPECT_EQ(b.handG, before.handG);
    ASSERT_TRUE(HandOver(b, GOTE, GI));
    EXPECT_EQ(b.handS, p.board.handS);
    EXPECT_EQ(b.material, p.board.material);
}

// In check from a distance, the replies that neither move the king nor capture are the drops and
// moves onto the line.
TEST_F(Convention, InterpositionsAreTheRepliesOntoTheLine) {
    TestPosition p = FromSfen("4k4/9/9/9/3g5/9/9/9/4R4 w S 1");  // gote: king 5a, gold 6e
    // Sente's rook on 5i checks along the file; gote's replies.
    Board b = p.board;
    Te replies[MAX_MOVES];
    const int n = b.GenMoves(GOTE, replies);
    int interpositions = 0;
    for (int i = 0; i < n; ++i) {
        if (!IsInterposition(replies[i])) {
            EXPECT_EQ(PieceKindOf(replies[i].piece()), OU);
            continue;
        }
        ++interpositions;
        EXPECT_EQ(SquareFile(replies[i].to()), 5);
        EXPECT_GT(SquareRank(replies[i].to()), 1);
        EXPECT_LT(SquareRank(replies[i].to()), 9);
    }
    // The gold steps onto 5e or 5f; the king has its own steps.
    EXPECT_EQ(interpositions, 2);
}

// The search against the reference on the small positions and on every position their
// lines of play pass through, both sides to move, every bound up to the value; with the plain
// solver asked at attacker nodes and without.
TEST_F(Convention, SearchAgreesWithTheDefinition) {
    for (const int oracleDepth : {CONVENTION_ORACLE_NEVER, 1}) {
        SetUp();
        search.oracleDepth = oracleDepth;
        for (const char* sfen : {TWO_INTERPOSITIONS, FUTILE_CHAIN, ONLY_INTERPOSITIONS}) {
            TestPosition p = FromSfen(sfen);
            ConventionReference reference(p.side);
            ConventionReference plainReference(p.side, true);
            const int value = reference.Attacker(p.board, 9);
            ASSERT_NE(value, ConventionReference::kNone) << sfen;
            if (sfen != ONLY_INTERPOSITIONS) {
                EXPECT_LT(value, plainReference.Attacker(p.board, 11)) << sfen;
            }
            EXPECT_EQ(Shortest(p.board, p.side, true, 11), value) << sfen;
            // Each check of the root and each reply after it.
            Te checks[MAX_MOVES];
            const int n = p.board.MakeChecks_copy(p.side, checks);
            for (int i = 0; i < n; ++i) {
                Board after = p.board;
                after.Move(p.side, checks[i]);
                const int v = reference.Defender(after, 8);
                const int found = Shortest(after, p.side, false, 8);
                EXPECT_EQ(found, v == ConventionReference::kNone ? -1 : v)
                    << sfen << " check " << i;
                Te replies[MAX_MOVES];
                const int m = after.GenMoves(p.side ^ GOTE, replies);
                for (int j = 0; j < m && v != ConventionReference::kNone; ++j) {
                    Board reply = after;
                    reply.Move(p.side ^ GOTE, replies[j]);
                    const int w = reference.Attacker(reply, 7);
                    EXPECT_EQ(Shortest(reply, p.side, true, 7),
                              w == ConventionReference::kNone ? -1 : w)
                        << sfen << " check " << i << " reply " << j;
                }
            }
        }
    }
    search.oracleDepth = CONVENTION_ORACLE_NEVER;
}

// The position with one futile and one non-futile interposition: which is which, as the
// reference tells, and the main line keeps neither (the king's step holds out longest).
TEST_F(Convention, OneFutileAndOneNonFutileInterposition) {
    TestPosition p = FromSfen(TWO_INTERPOSITIONS);
    Board after = p.board;
    after.Move(SENTE, Usi(after, SENTE, "5e5a+"));
    ConventionReference reference(SENTE);
    const int v = reference.Defender(after, 10);
    ASSERT_EQ(v, 6);
    // What the king's steps allow, against which each drop is judged.
    Te replies[MAX_MOVES];
    const int n = after.GenMoves(GOTE, replies);
    int allowed = 0, futile = 0, kept = 0;
    for (int i = 0; i < n; ++i) {
        if (IsInterposition(replies[i])) continue;
        Board step = after;
        step.Move(GOTE, replies[i]);
        const int w = reference.Attacker(step, 9);
        if (w != ConventionReference::kNone && w + 1 > allowed) allowed = w + 1;
    }
    for (int i = 0; i < n; ++i) {
        if (!IsInterposition(replies[i])) continue;
        Board drop = after;
        drop.Move(GOTE, replies[i]);
        (reference.Futile(drop, replies[i], allowed) ? futile : kept) += 1;
    }
    EXPECT_EQ(futile, 1);
    EXPECT_EQ(kept, 1);

    // The solve: 7 plies where plain rules need 9, the line ends in a mate under the convention.
    ConventionSolver solver{&plain, &search};
    MateLimits limits;
    MateOutcome plainOut;
    static ConventionOutcome out;
    ASSERT_EQ(SolveConvention(solver, p.board, SENTE, limits, &plainOut, &out), TSUMI);
    EXPECT_EQ(out.length, 7);
    EXPECT_TRUE(out.provenShortest);
    char why[128];
    EXPECT_EQ(ConventionLineFault(p.board, SENTE, out.line, out.length, why, sizeof(why)), 0)
        << why;
    for (int i = 1; i < out.length; i += 2) EXPECT_FALSE(IsInterposition(out.line[i])) << i;
    int plies = 0;
    EXPECT_EQ(MateWithin(plain, p.board, SENTE, true, 7, limits, &plies), FUTSUMI);
    EXPECT_EQ(MateWithin(plain, p.board, SENTE, true, 9, limits, &plies), TSUMI);
}

// The check of a line's end: a plain mate is one; drops that a capture answers with a mate are
// futile; a line whose end leaves a reply that holds is no mate.
TEST_F(Convention, LineEndsAreCheckedWithTheReferenceGenerators) {
    TestPosition p = FromSfen(FUTILE_CHAIN);
    Board b = p.board;
    // Dragon to 5a: the drops between it and the king are all answered by a capture that mates.
    b.Move(SENTE, Usi(b, SENTE, "5d5a+"));
    ConventionReference reference(SENTE);
    EXPECT_EQ(MatedUnderConvention(b, SENTE), reference.Defender(b, 0) == 0);
    // The whole line the solver reads, replayed, and the same line cut short.
    ConventionSolver solver{&plain, &search};
    MateLimits limits;
    MateOutcome plainOut;
    static ConventionOutcome out;
    ASSERT_EQ(SolveConvention(solver, p.board, SENTE, limits, &plainOut, &out), TSUMI);
    char why[128];
    EXPECT_EQ(ConventionLineFault(p.board, SENTE, out.line, out.length, why, sizeof(why)), 0)
        << why;
    if (out.length >= 3) {
        EXPECT_EQ(ConventionLineFault(p.board, SENTE, out.line, out.length - 2, why, sizeof(why)),
                  out.length - 1);
    }
    // A plain mate in one.
    TestPosition m = FromSfen("4k4/9/4P4/9/9/9/9/9/9 b G 1");
    Board mated = m.board;
    mated.Move(SENTE, Usi(mated, SENTE, "G*5b"));
    EXPECT_TRUE(MatedUnderConvention(mated, SENTE));
}

// Every bundled mate in three and in five, every bound up to its value, against the reference.
TEST_F(Convention, SearchAgreesWithTheDefinitionOnCorpusProblems) {
    int differ = 0;
    for (const char* set : {"ya5m_mate03", "ya5m_mate05"}) {
        for (int id = 1; id <= 30; ++id) {
            char name[64];
            snprintf(name, sizeof(name), "%s/corpus/%s/%04d.mal", KAZANE_TEST_DATA, set, id);
            TestPosition p = PositionFromMal(name);
            if (!p.ok) continue;
            SetUp();
            ConventionReference reference(p.side);
            const int v = reference.Attacker(p.board, 5);
            const int found = Shortest(p.board, p.side, true, 5);
            EXPECT_EQ(found, v == ConventionReference::kNone ? -1 : v) << name;
            ConventionReference plainReference(p.side, true);
            if (v != plainReference.Attacker(p.board, 5)) ++differ;
        }
    }
    // Some end with a distant check whose interpositions are futile.
    EXPECT_GT(differ, 0);
}

}  // namespace

// The two readings of the convention on the position where they part: every reply to the
// dragon's check along the first rank is an interposition whose capture does not mate at once.
// Judged against what the other replies allow (none: no ply), none is futile and the mate takes
// 7 plies; judged against the plies asked for, they drop out and it takes 5. The loose reading
// is what the record check asks under to say a reply holds out "under every reading".
TEST_F(Convention, TheTwoReadingsPartWhereEveryReplyIsAnInterposition) {
    TestPosition p = FromSfen(ONLY_INTERPOSITIONS);
    ConventionReference built(p.side);
    ConventionReference loose(p.side, false, true);
    ConventionReference plainRules(p.side, true);
    EXPECT_EQ(built.Attacker(p.board, 9), 7);
    EXPECT_EQ(loose.Attacker(p.board, 9), 5);
    EXPECT_EQ(plainRules.Attacker(p.board, 9), 7);
    EXPECT_EQ(Shortest(p.board, p.side, true, 9), 7);
    // The search under the loose reading, against the loose reference, on the position and
    // after each check of it, for every bound: under that reading a mate's length depends on
    // the bound asked (futility is judged against it), so only "a mate within n" compares.
    search.looseReading = true;
    SetUp();
    EXPECT_EQ(Shortest(p.board, p.side, true, 9), 5);
    Te checks[MAX_MOVES];
    const int n = p.board.MakeChecks_copy(p.side, checks);
    for (int i = 0; i < n; ++i) {
        Board after = p.board;
        after.Move(p.side, checks[i]);
        for (int bound = 0; bound <= 8; bound += 2) {
            SetUp();
            const bool mate = Within(after, p.side, false, bound) == TSUMI;
            EXPECT_EQ(mate, loose.Defender(after, bound) != ConventionReference::kNone)
                << "check " << i << " bound " << bound;
        }
    }
    search.looseReading = false;
}

// 将棋図巧 12 as the corpus has it, after the recorded 15th move (33桂打): the record goes on
// 21玉(22)-11玉 and mates in 5 more plies, but the lance takes the knight (33香(31)) and no
// mate follows within the 6 plies the record leaves, under either reading or plain rules. The
// record, not the search, is short there; a search that found a mate here would print the
// recorded length with an unsound line.
TEST_F(Convention, AClassicsRecordFailsWhereACaptureHoldsOut) {
    TestPosition p = FromSfen("5+rlk1/7s1/6NR1/6pN+B/9/9/9/9/9 w b4g3s2n3l17p 16");
    ASSERT_EQ(p.side, GOTE);
    const int attacker = SENTE;
    for (const bool loose : {false, true}) {
        ConventionReference reference(attacker, false, loose);
        EXPECT_EQ(reference.Defender(p.board, 6), ConventionReference::kNone) << loose;
    }
    ConventionReference plainRules(attacker, true);
    EXPECT_EQ(plainRules.Defender(p.board, 6), ConventionReference::kNone);
    EXPECT_EQ(Within(p.board, attacker, false, 6), FUTSUMI);

    struct Case {
        const char* reply;
        int value;  // the attacker's plies to mate after it, -1: none within 5
    };
    const Case cases[] = {{"2a1a", 5}, {"3a3c", -1}};
    ConventionReference reference(attacker);
    for (const Case& c : cases) {
        Board after = p.board;
        after.Move(GOTE, Usi(after, GOTE, c.reply));
        const int v = reference.Attacker(after, 5);
        EXPECT_EQ(v == ConventionReference::kNone ? -1 : v, c.value) << c.reply;
        EXPECT_EQ(Shortest(after, attacker, true, 5), c.value) << c.reply;
    }
}
