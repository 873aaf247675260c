// The SFEN position reader: published SFENs read exactly as their mal files do, and every kind
// of bad line is refused with a reason.
#include "problem/sfen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mal_file.h"

namespace {

// Reads SFEN text through ReadSfen and checks both what it accepts and what it refuses. ReadText
// turns one call into a Read, and the accepting tests compare that with the arrays the mal reader
// gives for the same problem, or with a few values written out by hand. The refusing test goes by
// a side of -1 and a fragment of the reason instead. The tests share nothing but this data
// directory, so they can run in any order.
const std::string kData = KAZANE_TEST_DATA;

struct Read {
    int side;
    std::vector<int> cells;
    std::vector<int> hands;
    std::string reason;
};

// The arrays are copied whatever the reader returned, so cells and hands mean something only once
// side is 0 or 16. The reason is copied up to its terminating zero, so the reader has to leave a
// terminated string on success as well.
Read ReadText(const std::string& text) {
    unsigned char cells[81];
    int hands[24];
    char reason[SFEN_REASON_SIZE];
    Read r;
    r.side = ReadSfen(text.c_str(), cells, hands, reason);
    r.cells.assign(cells, cells + 81);
    r.hands.assign(hands, hands + 24);
    r.reason = reason;
    return r;
}

// The SFEN without its move count, which the reader may do without.
std::string WithoutMoveCount(const std::string& sfen) {
    // Cuts at the last space, so the text must end in its count: "... b G 1" becomes "... b G".
    // Given a text without one, it would drop the hands.
    return sfen.substr(0, sfen.rfind(' '));
}

// An ASSERT in here leaves only this helper; the calling test goes on with its next problem.
void ExpectSameAsMal(const std::string& malPath, const std::string& sfen) {
    SCOPED_TRACE(malPath + "  " + sfen);
    MalResult mal;
    ASSERT_TRUE(ReadMalFile(malPath, &mal));
    ASSERT_GE(mal.side, 0);
    for (const std::string& text :
         {sfen, "sfen " + sfen, "position sfen " + sfen + "  ", WithoutMoveCount(sfen)}) {
        const Read got = ReadText(text);
        EXPECT_EQ(got.side, mal.side) << text << ": " << got.reason;
        // Whole arrays are compared, so the hand entries that stand for no piece must agree
        // between the two readers too.
        EXPECT_EQ(got.cells, mal.cells) << text;
        EXPECT_EQ(got.hands, mal.hands) << text;
    }
}

TEST(SfenReader, CorpusSfensReadAsTheirMalFiles) {
    std::ifstream tsv(kData + "/corpus/problems.tsv");
    ASSERT_TRUE(tsv.good());
    std::string line;
    int problems = 0;
    while (std::getline(tsv, line)) {
        const std::vector<std::string> f = TabFields(line);
        // Set, id and SFEN are needed; a blank line in the table would end the test here.
        ASSERT_GE(f.size(), 3u) << line;
        ExpectSameAsMal(kData + "/corpus/" + f[0] + "/" + f[1] + ".mal", f[2]);
        ++problems;
    }
    // An empty or cut-off table would otherwise pass with little or nothing compared.
    EXPECT_GE(problems, 300);
}

TEST(SfenReader, RefereePositionsReadAsTheirMalFiles) {
    ExpectSameAsMal(kData + "/referee/mal/matsuri.mal",
                    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1");
    // Board and hands together hold exactly the full set, such as 1 + 17 = 18 pawns.
    ExpectSameAsMal(kData + "/referee/mal/maxmoves.mal",
                    "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1");
}

// Several cases miss a limit by one: "18k" fills 1 + 8 + 1 = 10 squares, and 10P9p makes 19 pawns.
// A promoted piece counts as its plain kind, so +P with 18P is 19 too. Three kings, two of them
// sente's, must be reported as too many in all, not as two sente kings.
TEST(SfenReader, BadLinesAreRefusedWithAReason) {
    const struct {
        const char* text;
        const char* reason;  // a part of the reason given
    } cases[] = {
        {"", "rank 1 holds fewer"},
        {"8k/8G/9/9/9/9/9/9 b G 1", "rank 9 missing"},
        {"8k/8G/9/9/9/9/9/9/9/9 b G 1", "more than nine ranks"},
        {"9k/8G/9/9/9/9/9/9/9 b G 1", "rank 1 holds more than nine"},
        {"18k/8G/9/9/9/9/9/9/9 b G 1", "rank 1 holds more than nine"},
        {"8k/8G/46/9/9/9/9/9/9 b G 1", "rank 3 holds more than nine"},
        {"8k/7G/9/9/9/9/9/9/9 b G 1", "rank 2 holds fewer"},
        {"8x/8G/9/9/9/9/9/9/9 b G 1", "no piece"},
        {"8k/8+G/9/9/9/9/9/9/9 b G 1", "promotes a gold"},
        {"8+k/8G/9/9/9/9/9/9/9 b G 1", "promotes a gold or a king"},
        {"8k/8G/9/9/9/9/9/9/9", "side to move missing"},
        {"8k/8G/9/9/9/9/9/9/9 x G 1", "side to move missing"},
        {"8k/8G/9/9/9/9/9/9/9 bw G 1", "side to move missing"},
        {"8k/8G/9/9/9/9/9/9/9 b", "hands missing"},
        {"8k/8G/9/9/9/9/9/9/9 b K 1", "no hand piece"},
        {"8k/8G/9/9/9/9/9/9/9 b G2 1", "no hand piece"},
        {"8k/8G/9/9/9/9/9/9/9 b 0P 1", "a count not from 1 to 18"},
        {"8k/8G/9/9/9/9/9/9/9 b 19P 1", "a count not from 1 to 18"},
        {"8k/8G/9/9/9/9/9/9/9 b 100P 1", "a count above 18"},
        {"8k/8G/9/9/9/9/9/9/9 b 99999999999999999999P 1", "a count above 18"},
        {"8k/8G/9/9/9/9/9/9/9 b G 1 moves 1a1b", "text after the position"},
        {"8k/8G/9/9/9/9/9/9/9 b G 1 2", "text after the position"},
        {"sfen sfen 8k/8G/9/9/9/9/9/9/9 b G 1", "no piece"},
        // The mal reader's limits, counted over board and both hands.
        {"8k/8G/9/9/9/9/9/9/9 b 10P9p 1", "more than 18 pawns"},
        {"8k/8G/9/9/9/9/9/9/9 b 4G 1", "more than 4 golds"},
        {"8k/8+P/9/9/9/9/9/9/9 b 18P 1", "more than 18 pawns"},
        {"8k/8+B/9/9/9/9/9/9/9 b Bb 1", "more than 2 bishops"},
        {"8k/8K/9/9/9/9/9/9/8K b G 1", "more than 2 kings"},
        {"8k/8G/9/9/9/9/9/9/8k b G 1", "two gote kings"},
        {"9/8G/9/9/9/9/9/9/K3K4 b G 1", "two sente kings"},
        // Positions no game reaches: a piece that can never move, two pawns on a file.
        {"P7k/9/9/9/9/9/9/9/9 b G 1", "the sente pawn on 9a can never move"},
        {"8k/9/9/9/9/9/9/9/8l b G 1", "the gote lance on 1i can never move"},
        {"8k/N8/9/9/9/9/9/9/9 b G 1", "the sente knight on 9b can never move"},
        {"8k/9/9/9/9/9/9/3n5/9 b G 1", "the gote knight on 6h can never move"},
        {"8k/9/9/9/9/4P4/9/4P4/9 b G 1", "two unpromoted sente pawns on file 5"},
        {"8k/p8/9/9/p8/9/9/9/9 b G 1", "two unpromoted gote pawns on file 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Read got = ReadText(c.text);
        EXPECT_EQ(got.side, -1);
        EXPECT_NE(got.reason.find(c.reason), std::string::npos) << got.reason;
        // Strictly less, as the terminating zero needs a place in the buffer.
        EXPECT_LT(got.reason.size(), size_t(SFEN_REASON_SIZE));
    }
}

TEST(SfenReader, AcceptsTheLimitsThemselvesAndGoteToMove) {
    // Everything sits at its limit: the tokin and 17p make 18 pawns. The move count is left out.
    const Read limits = ReadText("8k/8+P/9/9/9/9/9/9/K8 w 2R2B4G4S4N4L17p");
    EXPECT_EQ(limits.side, 16) << limits.reason;
    EXPECT_EQ(limits.hands[1 + 16], 17);
    EXPECT_EQ(limits.hands[7], 2);
    // Cells run from 9a along each rank, so 1a is index 8, 1b is 17 and 9i is 8 * 9 = 72. Gote
    // adds 16: 16 + 8 = 24 for its king.
    EXPECT_EQ(limits.cells[8], 24);      // gote king on 1一
    EXPECT_EQ(limits.cells[17], 1 + 8);  // sente tokin on 1二
    EXPECT_EQ(limits.cells[72], 8);      // sente king on 9九
    // Tabs separate fields as spaces do, and "-" stands for empty hands.
    EXPECT_EQ(ReadText("\t8k/8G/9/9/9/9/9/9/9\tb\t-\t").side, 0);
}

// What the rules of reachable positions leave alone.
TEST(SfenReader, AcceptsWhatAGameCanReach) {
    // None of these has a sente king, so a missing one must be accepted. The unpromoted knights
    // still have a jump left, such as 9c to 8a.
    for (const char* text : {
             "+P+L+N5k/9/9/9/9/9/9/9/+p+l+n6 b G 1",  // promoted pieces on the last ranks
             "8k/L8/N8/9/9/9/n8/l8/9 b G 1",          // one step short of them
             "8k/P8/9/9/9/9/9/p8/9 b G 1",            // pawns of both colours on one file
             "8k/+P8/9/9/P8/9/9/9/9 b G 1",           // a tokin beside a pawn
         }) {
        const Read got = ReadText(text);
        EXPECT_EQ(got.side, 0) << text << ": " << got.reason;
    }
}

TEST(SfenReader, BlankAndCommentLines) {
    EXPECT_TRUE(IsSfenBlankLine(""));
    EXPECT_TRUE(IsSfenBlankLine("  \t "));
    EXPECT_TRUE(IsSfenBlankLine("# a comment"));
    EXPECT_TRUE(IsSfenBlankLine("  # indented comment"));
    // Keeps a function that answers true to everything from passing.
    EXPECT_FALSE(IsSfenBlankLine("8k/8G/9/9/9/9/9/9/9 b G 1"));
}

}  // namespace
