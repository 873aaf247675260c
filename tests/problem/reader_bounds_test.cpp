// Long lines, truncated files, NUL bytes and junk: the reader stays inside its
// line buffer and output arrays and reads long lines as 511-byte pieces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mal_file.h"

namespace {

const std::string kWide = "　";  // full-width space
const std::string kGoteHand = "後手の持駒：なし\n";
const std::string kRows =
    "| ・ ・ ・ ・v玉 ・ ・ ・ ・|一\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|二\n"
    "| ・ ・ ・ ・ 金 ・ ・ ・ ・|三\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|六\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|七\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|八\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|九\n";
// The wide space after 金 is its count, one; a bare 金 would add nothing.
const std::string kSenteHand = "先手の持駒：金" + kWide + "\n";

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Whatever follows a cut counts as a fresh line. So 511 filler bytes leave the first row whole,
// while 510 let the piece swallow its bar, and only eight rows remain.
TEST(ReaderBounds, LongLinesAreReadIn511BytePieces) {
    // A 511-byte piece ends a line: what follows is the next line.
    const std::string pad(511, 'x');
    // The cases place a mark or word by byte count, two bytes for each Japanese character. 499 +
    // 12 bytes end the hand mark exactly at 511, while 503 + 12 cut it after 持. In the hand line,
    // 12 + 2 * 247 + 4 = 510 bytes keep 金二 whole; one more 香 cuts 二 in half, and two more cut 金.
    struct Case {
        const char* what;
        std::string text;
        int side;
        int gote_gold;
        int sente_gold;
    } cases[] = {
        {"5000-byte lines between the parts",
         std::string(5000, '#') + "\n" + kGoteHand + std::string(5000, '-') + "\n" + kRows +
             std::string(5000, ' ') + "\n" + kSenteHand + std::string(5000, 'T') + "\n",
         0, 0, 1},
        {"row text continues in the next piece", kGoteHand + pad + kRows + kSenteHand, 0, 0, 1},
        {"one piece short of a row", kGoteHand + pad.substr(1) + kRows + kSenteHand, -1, 0, 0},
        {"5000-byte hand line",
         "後手の持駒：金" + kWide + Repeat("歩", 2500) + "\n" + kRows + kSenteHand, 0, 1, 1},
        {"5000-byte row: the rest of it is skipped",
         kGoteHand + kRows.substr(0, kRows.find('\n')) + std::string(5000, ' ') +
             kRows.substr(kRows.find('\n')) + kSenteHand,
         0, 0, 1},
        {"5000 bars fail as a row", kGoteHand + std::string(5000, '|') + "\n" + kRows + kSenteHand,
         -1, 0, 0},
        // "先手の" is 6 bytes, "持駒：" 6 more.
        {"hand mark split by the piece boundary is not seen",
         kGoteHand + kRows + pad.substr(0, 503) + "先手の持駒：金" + kWide + "\n", -1, 0, 0},
        {"hand mark ending the piece: its list is in the next piece",
         kGoteHand + kRows + pad.substr(0, 499) + "先手の持駒：金" + kWide + "\n", 0, 0, 0},
        // 香 without a count adds nothing; it only shifts the text.
        {"count word fitting the piece",
         kGoteHand + kRows + "先手の持駒：" + Repeat("香", 247) + "金二\n", 0, 0, 2},
        {"count word split by the piece boundary",
         kGoteHand + kRows + "先手の持駒：" + Repeat("香", 248) + "金二\n", 0, 0, 0},
        {"name split by the piece boundary",
         kGoteHand + kRows + "先手の持駒：" + Repeat("香", 249) + "金" + kWide + "\n", 0, 0, 0},
        {"TEBAN=GOTE split by the piece boundary",
         kGoteHand + kRows + kSenteHand + pad.substr(0, 506) + "TEBAN=GOTE\n", 0, 0, 1},
    };
    for (const Case& c : cases) {
        const MalResult r = ReadMalText(c.text);
        EXPECT_TRUE(r.guards_intact) << c.what;
        EXPECT_EQ(r.side, c.side) << c.what;
        if (r.side < 0) continue;
        // Gote's entries lie 16 above sente's, so gold is 5 + 16 = 21.
        EXPECT_EQ(r.hands[21], c.gote_gold) << c.what;
        EXPECT_EQ(r.hands[5], c.sente_gold) << c.what;
    }
}

TEST(ReaderBounds, GoteAtTheVeryEndOfAPiece) {
    // 501 + 10 bytes fill one piece, so the gote mark has to be found in a full buffer that holds
    // no line end.
    const std::string text = kGoteHand + kRows + kSenteHand + std::string(501, 'x') + "TEBAN=GOTE";
    EXPECT_EQ(ReadMalText(text).side, 16);  // exactly 511 bytes, no line end
}

TEST(ReaderBounds, FileEndingAnywhere) {
    // Cut after every byte: the read succeeds exactly when the sente hand mark
    // is complete, and says gote only with the whole gote line.
    const std::string full = kGoteHand + kRows + kSenteHand + "TEBAN=GOTE";
    // The offset just past the colon. The list behind it may be cut or absent, since an empty hand
    // is valid.
    const size_t mark_end = full.find("先手の持駒：") + std::string("先手の持駒：").size();
    for (size_t n = 0; n <= full.size(); ++n) {
        const MalResult r = ReadMalText(full.substr(0, n));
        // Even a cut one byte short of the full TEBAN=GOTE leaves sente to move.
        const int want = n < mark_end ? -1 : n == full.size() ? 16 : 0;
        EXPECT_EQ(r.side, want) << "cut after " << n << " bytes";
        EXPECT_TRUE(r.guards_intact) << n;
    }
}

TEST(ReaderBounds, NulEndsTheTextOfItsLine) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes behind each \0, where a plain literal would end. A NUL behind 金
    // hides the wide space that counts it, so the hand stays empty. A NUL as the first byte hides
    // the bar and the line is passed over as no row, but one further into a row cuts the row short
    // and the file is refused.
    struct Case {
        const char* what;
        std::string text;
        int side;
        int sente_gold;
    } cases[] = {
        {"after the mark", kGoteHand + kRows + "先手の持駒：\0金　\n"s, 0, 0},
        {"inside the list", kGoteHand + kRows + "先手の持駒：金\0　\n"s, 0, 0},
        {"before the mark", kGoteHand + kRows + "先手の\0持駒：金　\n"s, -1, 0},
        {"in a row", kGoteHand + "| ・ ・\0 ・ ・ ・ ・ ・ ・ ・\n"s + kRows + kSenteHand, -1, 0},
        {"as a row's first byte", kGoteHand + "\0| ・\n"s + kRows + kSenteHand, 0, 1},
    };
    for (const Case& c : cases) {
        const MalResult r = ReadMalText(c.text);
        EXPECT_TRUE(r.guards_intact) << c.what;
        EXPECT_EQ(r.side, c.side) << c.what;
        if (r.side >= 0) {
            EXPECT_EQ(r.hands[5], c.sente_gold) << c.what;
        }
    }
}

TEST(ReaderBounds, JunkNeverEscapesTheArrays) {
    // Random bytes, and random bytes spliced into a valid problem, drawn from
    // the format's own alphabet so that the parser gets deep.
    const std::vector<std::string> alphabet = {
        "|",    " ",    "v",      "\n", "\r", std::string(1, '\0'),
        "\x81", "\x95", "持駒：", "歩", "金", "十八",
        "十",   "　",   "・",     "玉", "王", "TEBAN=GOTE",
        "x"};
    // A fixed seed, so the round number printed by a failure can be run again with the same build.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        // The unsigned product wraps modulo 2^32, which the generator relies on; a signed one
        // would overflow.
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after very few steps (the lowest one just
        // alternates), and the callers take small remainders, so those bits are dropped.
        return seed >> 8;
    };
    const std::string valid = kGoteHand + kRows + kSenteHand;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        if (round % 2 == 0) {
            // Up to 1499 draws, enough for a line to outgrow one 511-byte piece when few line ends
            // are drawn.
            const int len = static_cast<int>(next() % 1500);
            for (int i = 0; i < len; ++i) {
                text += next() % 4 == 0 ? alphabet[next() % alphabet.size()]
                                        : std::string(1, static_cast<char>(next() & 0xff));
            }
        } else {
            text = valid;
            for (int edits = static_cast<int>(next() % 4) + 1; edits > 0; --edits) {
                // A position equal to the size appends. An insertion may also fall between the two
                // bytes of a character and so change how the rest of its line is read.
                text.insert(next() % (text.size() + 1), alphabet[next() % alphabet.size()]);
            }
        }
        const MalResult r = ReadMalText(text);
        ASSERT_TRUE(r.guards_intact) << round;
        ASSERT_TRUE(r.side == -1 || r.side == 0 || r.side == 16) << round;
        if (r.side < 0) continue;
        for (int code : r.cells) {
            // A cell the reader never wrote would still hold the fill, 0x5a = 90, and fail the
            // range. 13 and 29 would be a promoted gold of either side, and 16 a gote mark without
            // a piece.
            ASSERT_TRUE(code <= 31 && code != 13 && code != 16 && code != 29) << round;
        }
        for (int i = 0; i < 24; ++i) {
            // Codes 1 to 7 index a hand, with 16 added for gote. Entries 0, 8 to 15 and 16
            // therefore belong to no piece and must have been cleared.
            if (i % 16 == 0 || i % 16 > 7) {
                ASSERT_EQ(r.hands[i], 0) << round << " entry " << i;
            }
        }
        // Pawns of both hands together; a full set has 18.
        ASSERT_LE(r.hands[1] + r.hands[17], 18) << round;
    }
}

}  // namespace
