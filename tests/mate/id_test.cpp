// The iterative-deepening mate search: its table, its messages, the put-off drop
// interpositions, the time and move-array limits, and the machine-made corpus problems
// cross-checked against df-pn.
#include "mate/id.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "mate/counters.h"
#include "mate/dfpn_hash.h"
#include "problem/reader.h"
#include "sfen.h"

namespace {

constexpr uint32_t MASK = ID_TABLE_SIZE - 1;
constexpr Mochigoma PAWN = 0x1;
constexpr Mochigoma GOLD = 0x100000;
constexpr Mochigoma ROOK = 0x10000000;
constexpr unsigned long NO_TIME_LIMIT = 1000000;

uint32_t HeadSlot(uint32_t low, int i) {
    return (low + 58243u * i) & MASK;
}
uint32_t ChainSlot(uint32_t low, Mochigoma hand, int j) {
    return ((low ^ hand) + 58243u * j) & MASK;
}

Board FromSfen(const char* sfen, int* side) {
    unsigned char cells[81];
    int hands[24];
    EXPECT_TRUE(SfenToDiagram(sfen, cells, hands, side)) << sfen;
    return Board(cells, hands);
}

// The fields in which two boards differ, "" when they hold the same position. Piece numbers
// are left out: taking back a capture may give the piece another number of its kind.
std::string BoardDifference(const Board& a, const Board& b) {
    std::string d;
    auto field = [&d](bool same, const char* name) {
        if (!same) d += std::string(" ") + name;
    };
    field(memcmp(&a.ban, &b.ban, sizeof(a.ban)) == 0, "ban");
    field(memcmp(&a.kikiS, &b.kikiS, sizeof(a.kikiS)) == 0, "kikiS");
    field(memcmp(&a.kikiG, &b.kikiG, sizeof(a.kikiG)) == 0, "kikiG");
    field(memcmp(a.pin, b.pin, sizeof(a.pin)) == 0, "pin");
    field(a.handS == b.handS && a.handG == b.handG, "hands");
    field(a.hashKey == b.hashKey, "hashKey");
    field(a.material == b.material, "material");
    return d;
}

std::string MoveText(Te te) {
    char text[11];
    te.Text(text, 0);
    return text;
}

// Some tests fill slots by hand, which the table's own bookkeeping of used slots does not
// know about; wipe the whole table for them.
void WipeTable() {
    memset(TsumeHash, 0, sizeof(TsumeHash));
    ClearHashID();
}

// A fresh table and counters, as the driver leaves them before a solve.
class IdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WipeTable();
        ZeroCounters();
    }
    void TearDown() override { idMoveLimit = ID_MOVE_ARRAY_SIZE; }
};

struct Solve {
    int result;
    Te answer;
    std::string out;
};

Solve RunMateID(Board& board, int side, int maxDepth, unsigned long timeLimit = NO_TIME_LIMIT) {
    Solve s{0, Te(0), ""};
    testing::internal::CaptureStdout();
    s.result = board.MateID(side, maxDepth, &s.answer, timeLimit);
    s.out = testing::internal::GetCapturedStdout();
    return s;
}

// Gote king 1a boxed in, a pawn on 1c: the one mating check is the gold drop on 1b (the
// pawn push to 1b is taken by the king).
const char* const MATE_IN_ONE = "7lk/7s1/8P/9/9/9/9/9/9 b G 1";

// Gote to move against a rook check from 1e; 2a, 2b and 1b are covered. With the gold on 2c
// the rook stepping onto any square of the line still mates, so gote's gold drops are useless.
const char* const ROOK_CHECK_COVERED = "8k/6S2/7G1/9/8R/9/9/9/9 w g 1";
// The same with the gold on 3c: now 1b is unguarded and every square needs its drop.
const char* const ROOK_CHECK_OPEN = "8k/6S2/6G2/9/8R/9/9/9/9 w g 1";

}  // namespace

// ---------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------

TEST_F(IdTest, EntriesGoWhereTheProbeSequencesSay) {
    const Kyokumen key = 0x123456789ABCDEF0ull;  // bit 0 clear: sente's key as it is
    StoreID(key, GOLD, TSUMI, Te(0x1234), SENTE);
    const TsumeVal& head = TsumeHash[HeadSlot(0x9ABCDEF0u, 0)];
    EXPECT_EQ(head.Kyokumen, key);
    EXPECT_EQ(head.Mochigoma, GOLD);
    EXPECT_EQ(head.NextEntry, -1);
    EXPECT_EQ(head.result, TSUMI);
    EXPECT_EQ(head.BestTe.value, 0x1234u);
    // Gote to move: the same key with bit 0 set is another position, in the next head slot
    // of its own sequence.
    StoreID(key, GOLD, FUTSUMI, Te(0), GOTE);
    EXPECT_EQ(TsumeHash[HeadSlot(0x9ABCDEF1u, 0)].Kyokumen, key | 1);
    // Another hand of the sente position is chained from the head. The first chain slot of
    // one pawn would be the gote entry's head slot, taken: the entry goes one step further.
    StoreID(key, PAWN, FUTSUMI, Te(0), SENTE);
    const uint32_t chained = ChainSlot(0x9ABCDEF0u, PAWN, 1);
    EXPECT_EQ(ChainSlot(0x9ABCDEF0u, PAWN, 0), HeadSlot(0x9ABCDEF1u, 0));
    EXPECT_EQ(head.NextEntry, int32_t(chained));
    EXPECT_EQ(TsumeHash[chained].Mochigoma, PAWN);
    EXPECT_EQ(hashCollisions, 0u);

    EXPECT_EQ(LookupExactID(key, GOLD, SENTE)->result, TSUMI);
    EXPECT_EQ(LookupExactID(key | 1, GOLD, SENTE)->result, TSUMI);  // bit 0 is the side's
    EXPECT_EQ(LookupExactID(key, GOLD, GOTE)->result, FUTSUMI);
    EXPECT_EQ(LookupExactID(key, PAWN, SENTE)->result, FUTSUMI);
    EXPECT_EQ(LookupExactID(key, ROOK, SENTE), nullptr);
    EXPECT_EQ(hashHits, 4u);
    EXPECT_EQ(FindHeadID(key, SENTE), &head);

    // The same hand again overwrites in place; the chain stays.
    StoreID(key, GOLD, FUTSUMI, Te(0), SENTE);
    EXPECT_EQ(head.result, FUTSUMI);
    EXPECT_EQ(head.BestTe.value, 0u);
    EXPECT_EQ(head.NextEntry, int32_t(chained));

    ClearHashID();
    EXPECT_EQ(FindHeadID(key, SENTE), nullptr);
    EXPECT_EQ(TsumeHash[chained].Kyokumen, 0u);
}

TEST_F(IdTest, AttackerLookupUsesOnlyProofsOfSmallerOrEqualHands) {
    const Kyokumen key = 0x0000000500000020ull;
    StoreID(key, GOLD, TSUMI, Te(0x52), SENTE);
    StoreID(key, PAWN, FUTSUMI, Te(0), SENTE);

    TsumeVal* e = LookupMateID(key, GOLD + ROOK, SENTE);  // covers GOLD
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->BestTe.value, 0x52u);
    EXPECT_EQ(hashHits, 1u);
    EXPECT_EQ(superiorHits, 1u);
    EXPECT_EQ(LookupMateID(key, ROOK, SENTE), nullptr);  // covers nothing stored
    EXPECT_EQ(hashHits, 1u);
    // Exactly this hand is disproved: that ends the walk with nothing, but counts a hit.
    EXPECT_EQ(LookupMateID(key, PAWN, SENTE), nullptr);
    EXPECT_EQ(hashHits, 2u);
    EXPECT_EQ(superiorHits, 1u);

    // The walk goes in chain order: a disproof of this very hand met first hides a proof of a
    // smaller hand further on; met after that proof, it does not.
    EXPECT_NE(LookupMateID(key, GOLD + PAWN, SENTE), nullptr);
    const Kyokumen other = 0x0000000700000040ull;
    StoreID(other, GOLD + PAWN, FUTSUMI, Te(0), SENTE);
    StoreID(other, GOLD, TSUMI, Te(0x52), SENTE);
    EXPECT_EQ(LookupMateID(other, GOLD + PAWN, SENTE), nullptr);
    EXPECT_NE(LookupMateID(other, GOLD + GOLD, SENTE), nullptr);
}

TEST_F(IdTest, FullProbeSequencesDropTheResult) {
    const Kyokumen key = 0x0000000100000300ull;
    // Another key in each of the fifteen head slots: every one is a collision, the store
    // finds no place, "OVER MAX" is printed for the first such store only.
    for (int i = 0; i < 15; ++i)
        TsumeHash[HeadSlot(0x300u, i)].Kyokumen = 0x0000009900000000ull + 2 * i;
    testing::internal::CaptureStdout();
    StoreID(key, GOLD, TSUMI, Te(0), SENTE);
    StoreID(key, GOLD, TSUMI, Te(0), SENTE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OVER MAX\n");
    EXPECT_EQ(hashCollisions, 30u);
    EXPECT_EQ(hashOverflows, 2u);
    EXPECT_EQ(LookupExactID(key, GOLD, SENTE), nullptr);

    // A head that stands, with all fifteen chain slots of the new hand taken: dropped, and
    // nothing is counted.
    WipeTable();
    ZeroCounters();
    StoreID(key, GOLD, TSUMI, Te(0), SENTE);
    for (int j = 0; j < 15; ++j)
        TsumeHash[ChainSlot(0x300u, PAWN, j)].Kyokumen = 0x0000009900000000ull + 2 * j;
    testing::internal::CaptureStdout();
    StoreID(key, PAWN, FUTSUMI, Te(0), SENTE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(LookupExactID(key, PAWN, SENTE), nullptr);
    EXPECT_EQ(FindHeadID(key, SENTE)->NextEntry, -1);
    EXPECT_EQ(hashCollisions + hashOverflows, 0u);
}

// ---------------------------------------------------------------------------
// The root and its messages
// ---------------------------------------------------------------------------

TEST_F(IdTest, RootResultsAndTheirLines) {
    int side;
    Board mate = FromSfen(MATE_IN_ONE, &side);
    const Board before = mate;

    for (int maxDepth : {-1, 0, 2}) {
        Solve s = RunMateID(mate, side, maxDepth);
        EXPECT_EQ(s.result, 0) << maxDepth;
        EXPECT_EQ(s.out, "") << maxDepth;
        EXPECT_EQ(tsume_nodes, 0u);
    }

    Solve s = RunMateID(mate, side, 768);
    EXPECT_EQ(s.result, TSUMI);
    EXPECT_EQ(s.out, "3手で詰み\n");
    EXPECT_EQ(MoveText(s.answer), "12金打　　");
    EXPECT_EQ(BoardDifference(mate, before), "");

    // Solved again without a clear: the root entry with its move answers at once.
    ZeroCounters();
    s = RunMateID(mate, side, 768);
    EXPECT_EQ(s.result, TSUMI);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(MoveText(s.answer), "12金打　　");
    EXPECT_EQ(tsume_nodes, 0u);

    // No checking move at all.
    ClearHashID();
    Board none = FromSfen("4k4/9/9/9/9/9/9/9/4P4 b - 1", &side);
    s = RunMateID(none, side, 768);
    EXPECT_EQ(s.result, FUTSUMI);
    EXPECT_EQ(s.out, "3手で不詰\n");
}

TEST_F(IdTest, StoredDisproofIsNotUsedAtAnAttackerNode) {
    int side;
    Board board = FromSfen(MATE_IN_ONE, &side);
    RunMateID(board, side, 768);
    const uint32_t hitsWithout = hashHits;
    ClearHashID();
    ZeroCounters();
    StoreID(board.hashKey, board.handS, FUTSUMI, Te(0), SENTE);
    Solve s = RunMateID(board, side, 768);
    EXPECT_EQ(s.result, TSUMI);
    EXPECT_EQ(MoveText(s.answer), "12金打　　");
    // Seen by the root's exact lookup and by the attacker node's walk, and nothing more.
    EXPECT_EQ(hashHits, hitsWithout + 2);
    EXPECT_EQ(superiorHits, 0u);
    EXPECT_EQ(LookupExactID(board.hashKey, board.handS, SENTE)->result, TSUMI);

    // Below the root the same holds, and a proof without a move ends the node there (at the
    // root it would not).
    ClearHashID();
    ZeroCounters();
    StoreID(board.hashKey, board.handS, FUTSUMI, Te(0), SENTE);
    Te moves[ID_MOVE_ARRAY_SIZE];
    idMovesEnd = moves + ID_MOVE_ARRAY_SIZE;
    Te best(0);
    uint8_t seen = 0;
    EXPECT_EQ(board.CheckMateID(SENTE, 2, 3, moves, &best, &seen, NO_TIME_LIMIT), TSUMI);
    EXPECT_EQ(MoveText(best), "12金打　　");
    EXPECT_GT(tsume_nodes, 0u);

    ClearHashID();
    ZeroCounters();
    StoreID(board.hashKey, board.handS, TSUMI, Te(0), SENTE);
    EXPECT_EQ(board.CheckMateID(SENTE, 2, 3, moves, &best, &seen, NO_TIME_LIMIT), TSUMI);
    EXPECT_EQ(tsume_nodes, 0u);
    EXPECT_EQ(board.CheckMateID(SENTE, 0, 3, moves, &best, &seen, NO_TIME_LIMIT), TSUMI);
    EXPECT_EQ(MoveText(best), "12金打　　");
    EXPECT_GT(tsume_nodes, 0u);
    idMovesEnd = nullptr;
}

TEST_F(IdTest, TimeLimitEndsTheIterationWithItsDepth) {
    int side;
    Board board = FromSfen(MATE_IN_ONE, &side);
    Solve s = RunMateID(board, side, 768, 0);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.out, "3 手までで打ち切り(0 超えで打ち切り)\n");
    EXPECT_EQ(tsume_nodes, 1u);  // the root is counted, then finds its time gone

    // Attacker nodes measure against the driver's clock base, the solve's own start may come
    // a tick later: with the base past the limit but the start not, the iteration that ran
    // out still ends the solve with its line, instead of the depth running out without one.
    ClearHashID();
    ZeroCounters();
    solveStartClock = MilliClock() - 100000;
    s = RunMateID(board, side, 9, 60000);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.out, "3 手までで打ち切り(60000 超えで打ち切り)\n");
    EXPECT_EQ(tsume_nodes, 1u);  // the root of iteration 3 finds the time gone
}

TEST_F(IdTest, NodeWhoseListWouldNotFitAnswersUndecided) {
    int side;
    Board board = FromSfen(MATE_IN_ONE, &side);
    const Board before = board;
    // The root's three checks (1b+, its unpromoting twin, G*1b) take moves[0..3): a defender
    // needs MAX_MOVES after that. With exactly that much the drop's defender, which has no
    // reply, is still seen mated.
    idMoveLimit = 3 + MAX_MOVES;
    Solve s = RunMateID(board, side, 768);
    EXPECT_EQ(s.result, TSUMI);
    EXPECT_EQ(MoveText(s.answer), "12金打　　");

    // One move less and no defender can be searched: every iteration is undecided.
    ClearHashID();
    ZeroCounters();
    idMoveLimit = 2 + MAX_MOVES;
    s = RunMateID(board, side, 21);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(tsume_nodes, 10u);  // only the root of each of the ten iterations
    EXPECT_EQ(hashHits + hashCollisions + hashOverflows, 0u);
    EXPECT_EQ(LookupExactID(board.hashKey, board.handS, SENTE), nullptr);  // nothing stored
    EXPECT_EQ(BoardDifference(board, before), "");

    // Not even the root fits.
    ZeroCounters();
    idMoveLimit = MAX_MOVES - 1;
    s = RunMateID(board, side, 7);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(tsume_nodes, 0u);
    EXPECT_EQ(idMovesEnd, nullptr);  // restored after the solve
}

// ---------------------------------------------------------------------------
// Defender nodes and interpositions
// ---------------------------------------------------------------------------

TEST_F(IdTest, DistantRookCheckIsProvedWithoutDrops) {
    int side;
    Board board = FromSfen(ROOK_CHECK_COVERED, &side);
    ASSERT_EQ(side, GOTE);
    Te moves[ID_MOVE_ARRAY_SIZE];
    idMovesEnd = moves + ID_MOVE_ARRAY_SIZE;
    int deferred = 0;
    const uint32_t checkWord = board.kikiS[0x11] & KIKI_ATTACK_MASK;
    EXPECT_EQ(board.GenEvasionsID(GOTE, moves, checkWord, &deferred), 0);
    EXPECT_EQ(deferred, 1);

    uint8_t seen = 0;
    EXPECT_EQ(board.AntiCheckMateID(GOTE, 1, 1, moves, &seen, NO_TIME_LIMIT), TSUMI);
    // The node itself and the rook on 1b (promoted), 1c (promoted) and 1d; nothing else, so no
    // drop was ever made and no attacker node entered. The rook's move from 1c or 1d onward
    // meets positions already proved.
    EXPECT_EQ(tsume_nodes, 4u);
    EXPECT_EQ(hashHits, 3u);
    const Te rookTo[] = {Te(0x12, 0x15, 1, HI, 0), Te(0x13, 0x15, 1, HI, 0),
                         Te(0x14, 0x15, 0, HI, 0)};
    for (Te te : rookTo) {
        Board moved = board;
        moved.Move(SENTE, te);
        TsumeVal* e = LookupExactID(moved.hashKey, moved.handS, GOTE);
        ASSERT_NE(e, nullptr) << MoveText(te);
        EXPECT_EQ(e->result, TSUMI) << MoveText(te);
    }
    EXPECT_EQ(LookupExactID(board.hashKey, board.handS, GOTE)->result, TSUMI);
    EXPECT_EQ(board.InterposeID(GOTE, 1, 1, moves, &seen, NO_TIME_LIMIT, checkWord), 0);

    // Where the rook on the square is not mate, the drops there are generated, nearest the
    // king first (the deep nodes answer undecided at this ply).
    ClearHashID();
    Board open = FromSfen(ROOK_CHECK_OPEN, &side);
    const int n = open.InterposeID(GOTE, 5, 3, moves, &seen, NO_TIME_LIMIT, checkWord);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(MoveText(moves[0]), "12金打　　");
    EXPECT_EQ(MoveText(moves[1]), "13金打　　");
    EXPECT_EQ(MoveText(moves[2]), "14金打　　");
    idMovesEnd = nullptr;
}

TEST_F(IdTest, PinnedCheckerCannotStandInForTheDrops) {
    // Gote king 5a in check from the rook on 5e. The rook is pinned to the sente king on 8h by
    // the gote bishop on 3c (which is itself pinned and cannot take it): a gold dropped on the
    // file cannot be taken, so the drops must be tried even though the rook stepping up (an
    // illegal move) would look like mate.
    int side;
    Board board = FromSfen("4k4/2S3S2/3G1Gb2/7B1/4R4/9/9/1K7/9 w g 1", &side);
    Te moves[ID_MOVE_ARRAY_SIZE];
    idMovesEnd = moves + ID_MOVE_ARRAY_SIZE;
    const uint32_t checkWord = board.kikiS[0x51] & KIKI_ATTACK_MASK;
    int deferred = 0;
    EXPECT_EQ(board.GenEvasionsID(GOTE, moves, checkWord, &deferred), 0);
    EXPECT_EQ(deferred, 1);
    uint8_t seen = 0;
    const int n = board.InterposeID(GOTE, 1, 1, moves, &seen, NO_TIME_LIMIT, checkWord);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(MoveText(moves[0]), "52金打　　");
    EXPECT_EQ(MoveText(moves[2]), "54金打　　");
    EXPECT_EQ(tsume_nodes, 0u);  // no position with the rook moved was searched
    idMovesEnd = nullptr;
}

// The defender's replies without drops, followed by the drops InterposeID could add, are
// exactly the legal evasions in their order; checked on every check reachable in one move
// from the referee positions.
TEST(IdEvasions, RepliesAndPutOffDropsMakeUpAllEvasions) {
    std::ifstream in(std::string(KAZANE_TEST_DATA) + "/referee/positions.tsv");
    ASSERT_TRUE(in.good());
    std::string line;
    int checks = 0, distant = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, sfen;
        std::getline(fields, name, '\t');
        std::getline(fields, sfen, '\t');
        int side;
        unsigned char cells[81];
        int hands[24];
        if (!SfenToDiagram(sfen.c_str(), cells, hands, &side)) continue;
        Board board(cells, hands);
        Te legal[MAX_MOVES];
        const int nLegal = board.GenMoves(side, legal);
        const int defender = side ^ GOTE;
        for (int i = 0; i < nLegal; ++i) {
            board.Move(side, legal[i]);
            if (board.InCheck(defender)) {
                ++checks;
                const uint32_t word =
                    board.Kiki(side)[board.KingSquare(defender)] & KIKI_ATTACK_MASK;
                Te all[MAX_MOVES], id[MAX_MOVES];
                const int nAll = board.GenEvasions(defender, all, word);
                int deferred = -1;
                int n = board.GenEvasionsID(defender, id, word, &deferred);
                if (deferred == 1) {
                    ++distant;
                    const int step = DirStep[__builtin_ctz(word & KIKI_LONG_MASK)];
                    const int king = board.KingSquare(defender);
                    const int checker = board.FirstOccupied(king, -step);
                    for (int sq = king - step; sq != checker; sq -= step)
                        board.GenDropsTo(defender, &n, id, sq);
                }
                ASSERT_EQ(n, nAll) << name << " " << MoveText(legal[i]);
                for (int k = 0; k < n; ++k)
                    ASSERT_EQ(id[k].value, all[k].value) << name << " " << MoveText(legal[i]);
            }
            board.UndoMove(side, legal[i]);
        }
    }
    EXPECT_GT(checks, 100);
    EXPECT_GT(distant, 20);
}

TEST(IdDeathTest, DefenderNotInCheckStopsTheProcess) {
    int side;
    Board board = FromSfen("4k4/9/9/9/9/9/9/9/4K4 w - 1", &side);
    testing::internal::CaptureStdout();
    board.PrintKanji();
    const std::string diagram = testing::internal::GetCapturedStdout();
    char path[] = "/tmp/kazane_id_abortXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EXIT(
        {
            if (freopen(path, "w", stdout) == nullptr) _exit(2);
            Te moves[ID_MOVE_ARRAY_SIZE];
            idMovesEnd = moves + ID_MOVE_ARRAY_SIZE;
            uint8_t seen = 0;
            board.AntiCheckMateID(GOTE, 1, 3, moves, &seen, NO_TIME_LIMIT);
        },
        testing::KilledBySignal(SIGABRT), "^Abort:Mate:1583\n$");
    std::ifstream in(path, std::ios::binary);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path);
    EXPECT_EQ(out, "Error!:後手玉に王手がかかっていない！\n" + diagram);
}

// ---------------------------------------------------------------------------
// Corpus problems of up to nine plies, against df-pn
// ---------------------------------------------------------------------------

namespace {

struct Problem {
    std::string name;
    unsigned char cells[81];
    int hands[24];
    int side;
};

std::vector<Problem> LoadCorpus() {
    static const char* const sets[] = {"nshogi_mate01", "ya5m_mate03", "ya5m_mate05", "ya5m_mate07",
                                       "ya5m_mate09",   "gts",         "yo_jissen"};
    std::vector<Problem> problems;
    for (const char* set : sets) {
        const std::string dir = std::string(KAZANE_TEST_DATA) + "/corpus/" + set;
        std::ifstream answers(dir + "/answers.txt");
        std::string line;
        while (std::getline(answers, line)) {
            Problem p;
            p.name = std::string(set) + "/" + line.substr(0, line.find('\t'));
            FILE* f = fopen((std::string(KAZANE_TEST_DATA) + "/corpus/" + p.name).c_str(), "r");
            if (f == nullptr) continue;
            p.side = ReadProblem(f, p.cells, p.hands);
            fclose(f);
            if (p.side >= 0) problems.push_back(p);
        }
    }
    return problems;
}

int RunDfpn(Board& board, int side, Te* answer) {
    ClearHashDFPN();
    ZeroCounters();
    int restNodes = 1500000;
    testing::internal::CaptureStdout();
    const int r = board.MateDFPN(side, 768, answer, &restNodes);
    testing::internal::GetCapturedStdout();
    return r;
}

// df-pn's word that `mate` mates: every reply to it is mated again.
bool DfpnConfirms(Board board, int side, Te mate) {
    board.Move(side, mate);
    Te replies[MAX_MOVES];
    const int n = board.GenMoves(side ^ GOTE, replies);
    for (int i = 0; i < n; ++i) {
        board.Move(side ^ GOTE, replies[i]);
        Te unused(0);
        const int r = RunDfpn(board, side, &unused);
        board.UndoMove(side ^ GOTE, replies[i]);
        if (r != TSUMI) return false;
    }
    return true;
}

}  // namespace

TEST(IdCorpus, MachineMadeProblemsAreMatedAsDfpnFinds) {
    {
        // The confirmation itself tells a mate from a check that is not one.
        int side;
        Board board = FromSfen(MATE_IN_ONE, &side);
        EXPECT_TRUE(DfpnConfirms(board, side, Te(0xA0012)));                // G*1b
        EXPECT_FALSE(DfpnConfirms(board, side, Te(0x12, 0x13, 1, FU, 0)));  // 1b+, taken
    }
    const std::vector<Problem> problems = LoadCorpus();
    ASSERT_EQ(problems.size(), 210u);
    int otherFirstMove = 0;
    for (const Problem& p : problems) {
        Board board(p.cells, p.hands);
        const Board before = board;
        ClearHashID();
        ZeroCounters();
        Solve s = RunMateID(board, p.side, 768, 10000);
        EXPECT_EQ(s.result, TSUMI) << p.name << "\n" << s.out;
        EXPECT_EQ(BoardDifference(board, before), "") << p.name;
        // A fresh board: the solve may leave pieces under other numbers, and the numbers
        // order the checks.
        Board fresh(p.cells, p.hands);
        Te dfpnAnswer(0);
        EXPECT_EQ(RunDfpn(fresh, p.side, &dfpnAnswer), TSUMI) << p.name;
        if (s.result != TSUMI || s.answer.SameMove(dfpnAnswer)) continue;
        // Several first moves mate in many of these problems; the one found must be one.
        ++otherFirstMove;
        EXPECT_TRUE(DfpnConfirms(fresh, p.side, s.answer)) << p.name << " " << MoveText(s.answer);
    }
    RecordProperty("OtherFirstMove", otherFirstMove);
    printf("[   INFO   ] %d of %zu first moves differ from df-pn's\n", otherFirstMove,
           problems.size());
}
