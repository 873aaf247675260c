// USI move text and SFEN against the referee positions.
#include "board/usi_move.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "position_helpers.h"

namespace {

using testpos::DataPath;
using testpos::FromSfen;
using testpos::MoveName;
using testpos::ReadTsv;

// The SFEN without its move number.
std::string WithoutMoveNumber(const std::string& sfen) {
    return sfen.substr(0, sfen.rfind(' '));
}

std::string Usi(Te te) {
    char text[USI_MOVE_SIZE];
    EXPECT_TRUE(TeToUsi(te, text, sizeof(text))) << MoveName(te);
    return text;
}

const char* const Initial = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

}  // namespace

// Every referee position: its SFEN comes back, and every legal move has its own text, which
// parses back to that move.
TEST(UsiMove, RefereePositionsRoundTrip) {
    auto rows = ReadTsv(DataPath("referee/positions.tsv"));
    ASSERT_GT(rows.size(), 100u);
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 3u);
        auto pos = FromSfen(row[1]);
        ASSERT_TRUE(pos.ok) << row[1];
        char sfen[SFEN_SIZE];
        ASSERT_TRUE(BoardToSfen(pos.board, pos.side, sfen, sizeof(sfen))) << row[1];
        EXPECT_EQ(WithoutMoveNumber(sfen), WithoutMoveNumber(row[1])) << row[0];

        Te moves[MAX_MOVES];
        int n = pos.board.GenMoves(pos.side, moves);
        ASSERT_EQ(n, std::stoi(row[2])) << row[0];
        std::set<std::string> texts;
        for (int i = 0; i < n; ++i) {
            std::string text = Usi(moves[i]);
            texts.insert(text);
            Te parsed(0);
            ASSERT_TRUE(UsiToTe(pos.board, pos.side, text.c_str(), &parsed))
                << row[0] << " " << text;
            EXPECT_EQ(parsed.value, moves[i].value) << row[0] << " " << text;
        }
        EXPECT_EQ(int(texts.size()), n) << row[0] << ": two moves share a text";
    }
}

TEST(UsiMove, TextOfKnownMoves) {
    auto pos = FromSfen("4k4/9/4G4/9/9/9/9/1B7/4K4 b Pr 1");
    ASSERT_TRUE(pos.ok);
    struct Case {
        const char* usi;
        int to, from, promote, piece;
    } cases[] = {
        {"P*5e", 0x55, 0, 0, FU},    {"8h2b+", 0x22, 0x88, 1, KA}, {"8h2b", 0x22, 0x88, 0, KA},
        {"5c5b", 0x52, 0x53, 0, KI}, {"5i4h", 0x48, 0x59, 0, OU},
    };
    for (const auto& c : cases) {
        Te te(0);
        ASSERT_TRUE(UsiToTe(pos.board, pos.side, c.usi, &te)) << c.usi;
        EXPECT_EQ(te.to(), c.to) << c.usi;
        EXPECT_EQ(te.from(), c.from) << c.usi;
        EXPECT_EQ(te.promote(), c.promote) << c.usi;
        EXPECT_EQ(te.piece(), c.piece) << c.usi;
        EXPECT_EQ(Usi(te), c.usi);
    }
    // A gote drop reads with the same upper-case letter.
    Te te(0);
    ASSERT_TRUE(UsiToTe(pos.board, GOTE, "R*5h", &te));
    EXPECT_EQ(te.piece(), GOTE | HI);
    EXPECT_EQ(Usi(te), "R*5h");
}

// Malformed texts and moves that are not legal here are refused, and *te stays as it was.
TEST(UsiMove, RefusesWhatIsNotALegalMove) {
    auto pos = FromSfen(Initial);
    ASSERT_TRUE(pos.ok);
    const char* refused[] = {
        "",       "7g",    "7g7",   "7g7f+",  // pawn to rank 6 cannot promote
        "7g7f++", "7g7fx", "7g7f ", "0g7f",  "7j7f",  "7G7F", "7g7e",  // two steps
        "7c7d",                                                        // gote's pawn, sente to move
        "P*5e",                                                        // nothing in hand
        "K*5e",   "+P*5e", "p*5e",  "5e*P",  "8h2b+",                  // blocked
        "7g7f\n",
    };
    for (const char* text : refused) {
        Te te(0x12345);
        EXPECT_FALSE(UsiToTe(pos.board, pos.side, text, &te)) << "[" << text << "]";
        EXPECT_EQ(te.value, 0x12345u) << text;
    }
    Te te(0);
    EXPECT_FALSE(UsiToTe(pos.board, 1, "7g7f", &te)) << "side must be 0 or 16";
    EXPECT_TRUE(UsiToTe(pos.board, GOTE, "3c3d", &te));

    // Drops a rule forbids: a pawn on a file with one, a pawn on the last rank, a pawn-drop mate.
    auto drops = FromSfen("7nk/9/7G1/9/9/9/9/9/P8 b PL 1");
    ASSERT_TRUE(drops.ok);
    for (const char* text : {"P*9e", "P*5a", "L*5a", "P*1b"})
        EXPECT_FALSE(UsiToTe(drops.board, drops.side, text, &te)) << text;
    EXPECT_TRUE(UsiToTe(drops.board, drops.side, "L*1b", &te));
}

// Output buffers are bounds: a text that does not fit is refused and the buffer left empty.
TEST(UsiMove, OutputBuffersAreBounds) {
    Te drop(0x55, 0, 0, FU, 0), promote(0x22, 0x88, 1, KA, 0);
    char text[USI_MOVE_SIZE + 2];
    memset(text, 'x', sizeof(text));
    EXPECT_FALSE(TeToUsi(promote, text, 5));
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(text[5], 'x');
    EXPECT_TRUE(TeToUsi(promote, text, 6));
    EXPECT_STREQ(text, "8h2b+");
    EXPECT_FALSE(TeToUsi(drop, text, 4));
    EXPECT_TRUE(TeToUsi(drop, text, 5));
    EXPECT_FALSE(TeToUsi(Te(0x0A, 0x88, 0, KA, 0), text, sizeof(text))) << "off-board square";
    EXPECT_FALSE(TeToUsi(Te(0x55, 0, 0, OU, 0), text, sizeof(text))) << "no king drops";

    auto pos = FromSfen(Initial);
    ASSERT_TRUE(pos.ok);
    const size_t full = strlen(Initial) + 1;
    char sfen[SFEN_SIZE];
    memset(sfen, 'x', sizeof(sfen));
    EXPECT_FALSE(BoardToSfen(pos.board, pos.side, sfen, full - 1));
    EXPECT_EQ(sfen[0], '\0');
    EXPECT_EQ(sfen[full - 1], 'x') << "written past the given size";
    ASSERT_TRUE(BoardToSfen(pos.board, pos.side, sfen, full));
    EXPECT_STREQ(sfen, Initial);
}
