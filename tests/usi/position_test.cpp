// The USI position and move texts, in-process, against the corpus's listed solutions.
#include "usi/position.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/usi_move.h"
#include "mate_line.h"
#include "problem/sfen.h"
#include "sfen.h"

namespace {

bool SameBoard(const Board& a, const Board& b) {
    return memcmp(a.ban.cell, b.ban.cell, sizeof(a.ban.cell)) == 0 && a.handS == b.handS &&
           a.handG == b.handG && a.hashKey == b.hashKey &&
           memcmp(a.kikiS.word, b.kikiS.word, sizeof(a.kikiS.word)) == 0 &&
           memcmp(a.kikiG.word, b.kikiG.word, sizeof(a.kikiG.word)) == 0 &&
           memcmp(a.pin, b.pin, sizeof(a.pin)) == 0;
}

Board FromSfen(const char* sfen, int* side) {
    unsigned char cells[81];
    int hands[24];
    EXPECT_TRUE(SfenToDiagram(sfen, cells, hands, side)) << sfen;
    return Board(cells, hands);
}

// Every legal move written as text and read back is the same move.
void ExpectRoundTrip(const Board& board, int side, const std::string& label) {
    Te moves[MAX_MOVES];
    const int count = board.GenMoves(side, moves);
    for (int i = 0; i < count; ++i) {
        char text[USI_MOVE_SIZE];
        ASSERT_TRUE(TeToUsi(moves[i], text, sizeof(text))) << label;
        Te back;
        ASSERT_TRUE(UsiToTe(board, side, text, &back)) << label << " " << text;
        EXPECT_EQ(back.Id(), moves[i].Id()) << label << " " << text;
    }
}

}  // namespace

TEST(UsiPosition, StartposWithMovesIsTheBoardOfItsSfen) {
    UsiPosition p;
    char error[USI_ERROR_MAX];
    ASSERT_TRUE(ParsePositionCommand("startpos moves 7g7f 3c3d 8h2b+ 3a2b", &p, error)) << error;
    int side;
    const Board expected =
        FromSfen("lnsgkg1nl/1r5s1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/7R1/LNSGKGSNL b Bb 5", &side);
    EXPECT_EQ(p.side, side);
    EXPECT_EQ(p.plies, 4);
    EXPECT_TRUE(SameBoard(p.board, expected));

    ASSERT_TRUE(ParsePositionCommand("startpos", &p, error)) << error;
    const Board initial = FromSfen(USI_STARTPOS_SFEN, &side);
    EXPECT_TRUE(SameBoard(p.board, initial));
    ExpectRoundTrip(p.board, p.side, "startpos");
}

// The listed solutions are an outside reference for the move texts: every one must read as
// legal moves that end in mate (up to futile interpositions) after the listed number of plies.
TEST(UsiPosition, CorpusSolutionsReadAsMatingLines) {
    const std::vector<CorpusEntry> corpus = LoadCorpusTsv();
    ASSERT_EQ(corpus.size(), 300u);
    for (const CorpusEntry& e : corpus) {
        const std::string label = e.set + "/" + e.id;
        std::string command = "sfen " + e.sfen + " moves";
        for (const std::string& m : e.line) command += " " + m;
        UsiPosition p;
        char error[USI_ERROR_MAX];
        ASSERT_TRUE(ParsePositionCommand(command.c_str(), &p, error)) << label << ": " << error;
        EXPECT_EQ(p.plies, e.length) << label;
        EXPECT_TRUE(p.board.InCheck(p.side)) << label;
        // The hand-made sets end some lines before futile interpositions.
        std::string why;
        EXPECT_TRUE(LineMates(e.sfen, e.line, &why, !IsMachineMadeSet(e.set)))
            << label << ": " << why;

        // The start position of each problem: every legal move reads back as itself.
        ASSERT_TRUE(ParsePositionCommand(("sfen " + e.sfen).c_str(), &p, error)) << label;
        ExpectRoundTrip(p.board, p.side, label);
    }
}

TEST(UsiPosition, LineMatesRefusesWhatIsNoMate) {
    const CorpusEntry e = LoadCorpusTsv().at(0);
    std::string why;
    std::vector<std::string> shorter(e.line.begin(), e.line.end() - 1);
    EXPECT_FALSE(LineMates(e.sfen, shorter, &why));
    std::vector<std::string> bad = e.line;
    bad[0] = "5e5d";
    EXPECT_FALSE(LineMates(e.sfen, bad, &why));
    // zukou 026 ends before the king's side drops a futile piece on 4a.
    for (const CorpusEntry& z : LoadCorpusTsv()) {
        if (z.set != "zukou" || z.id != "026") continue;
        EXPECT_FALSE(LineMates(z.sfen, z.line, &why));
        EXPECT_TRUE(LineMates(z.sfen, z.line, &why, true)) << why;
    }
    // A legal first move that is not a check.
    EXPECT_FALSE(LineMates("4k4/9/9/9/9/9/9/9/4K4 b - 1", {"5i5h"}, &why));
}

TEST(UsiPosition, RefusesWhatIsNoPosition) {
    struct Case {
        const char* command;
        const char* message;  // a part of the error text
    };
    const Case cases[] = {
        {"", "expected startpos or sfen"},
        {"start", "expected startpos or sfen"},
        {"sfen", "rank 1"},
        {"sfen 4k4/9/9/9/9/9/9/9 b - 1", "sfen: board: rank 9 missing"},
        {"sfen 4k4/9/9/9/9/9/9/9/9/9 b - 1", "more than nine ranks"},
        {"sfen 4k5/9/9/9/9/9/9/9/9 b - 1", "rank 1"},
        {"sfen 4x4/9/9/9/9/9/9/9/9 b - 1", "no piece"},
        {"sfen 4+g4/9/9/9/9/9/9/9/9 b - 1", "promotes a gold"},
        {"sfen 4k4/9/9/9/9/9/9/9/9 x - 1", "side to move"},
        {"sfen 4k4/9/9/9/9/9/9/9/9 b", "hands missing"},
        {"sfen 4k4/9/9/9/9/9/9/9/9 b K 1", "no hand piece"},
        {"sfen 4k4/9/9/9/9/9/9/9/9 b 0G 1", "a count not from 1 to 18"},
        {"sfen 4k4/9/9/9/9/9/9/9/9 b 123P 1", "a count above 18"},
        {"sfen 4k4/9/9/9/9/9/9/9/9 b 10P9p 1", "more than 18 pawns"},
        {"sfen 4k4/9/9/9/9/9/9/9/9 b 3R 1", "more than 2 rooks"},
        {"sfen 4k4/9/9/9/9/9/9/9/9 b 2Bb 1", "more than 2 bishops"},
        {"sfen 3kk4/9/9/9/9/9/9/9/9 b - 1", "two gote kings"},
        {"sfen P3k4/9/9/9/9/9/9/9/9 b - 1", "can never move"},
        {"sfen 4k4/N8/9/9/9/9/9/9/9 b - 1", "can never move"},
        {"sfen 4k4/9/9/9/9/9/9/9/l8 b - 1", "can never move"},
        {"sfen 4k4/9/9/9/9/4P4/9/4P4/9 b - 1", "two unpromoted sente pawns on file 5"},
        {"sfen 4k4/4G4/9/9/9/9/9/9/9 b G 1", "the side not to move is in check"},
        {"sfen 4k4/9/9/9/9/9/9/9/9 b G 1 x", "unexpected 'x'"},
        {"sfen 4k4/9/9/9/9/9/9/9/9 b G 1x moves", "bad move number"},
        {"startpos moves 7g7f 7g7f", "illegal move 7g7f at ply 2"},
        {"startpos moves 7g7e", "illegal move 7g7e at ply 1"},
        {"startpos moves 2h2c+", "illegal move"},  // blocked
        {"startpos moves 7g7f+", "illegal move"},  // no promotion there
        {"startpos moves P*5e", "illegal move"},   // nothing in hand
        {"startpos moves 7g7fx", "illegal move"},
        {"startpos moves 0a1b", "illegal move"},
        {"sfen 4k4/9/9/9/9/9/9/9/9 b P 1 moves P*4a", "illegal move"},  // no pawn on rank 1
        // A pawn drop that mates is not a legal move.
        {"sfen 3lkl3/9/3GSG3/9/9/9/9/9/9 b P 1 moves P*5b", "illegal move P*5b"},
    };
    for (const Case& c : cases) {
        UsiPosition p;
        char error[USI_ERROR_MAX] = "";
        EXPECT_FALSE(ParsePositionCommand(c.command, &p, error)) << c.command;
        EXPECT_NE(std::string(error).find(c.message), std::string::npos)
            << c.command << " -> " << error;
    }
    // Tsume positions: no attacking king, all other pieces in the defender's hand.
    UsiPosition p;
    char error[USI_ERROR_MAX];
    EXPECT_TRUE(ParsePositionCommand("sfen 4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1", &p, error))
        << error;
    EXPECT_TRUE(ParsePositionCommand("sfen 4k4/9/9/9/9/9/9/9/9 w - 1 moves 5a5b", &p, error))
        << error;
    EXPECT_EQ(p.side, SENTE);
}

// One reader for kazane-usi and the SFEN lists: a diagram is refused by both, for one reason.
TEST(UsiPosition, RefusesWhatAnSfenListRefusesForTheSameReason) {
    for (const char* sfen : {
             "P3k4/9/9/9/9/9/9/9/9 b - 1",
             "4k4/9/9/9/9/9/9/8n/9 b G 1",
             "4k4/9/9/9/9/9/9/9/4l4 b G 1",
             "4k4/9/4p4/9/9/9/4p4/9/9 b G 1",
             "4k4/9/9/9/9/9/9/9/9 b 5S 1",
             "4k4/9/9/9/9/9/9/9/9 b +P 1",
             "k3k4/9/9/9/9/9/9/9/9 b G 1",
         }) {
        unsigned char cells[81];
        int hands[24];
        char reason[SFEN_REASON_SIZE];
        ASSERT_LT(ReadSfen(sfen, cells, hands, reason), 0) << sfen;
        UsiPosition p;
        char error[USI_ERROR_MAX];
        EXPECT_FALSE(ParsePositionCommand((std::string("sfen ") + sfen).c_str(), &p, error));
        EXPECT_EQ(std::string(error), std::string("sfen: ") + reason) << sfen;
    }
}

