// The kanji diagram (read back by the problem reader) and the ten-byte move text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "board/shogi.h"
#include "problem/reader.h"
#include "sfen.h"

namespace {

std::string KanjiOf(const Board& board) {
    // PrintKanji writes to stdout, so the text is caught by redirecting it. Captures cannot nest:
    // each one must be fetched before the next begins.
    testing::internal::CaptureStdout();
    board.PrintKanji();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

int ReadBack(const std::string& text, unsigned char cells[81], int hands[24]) {
    // The stream is opened for reading only, so the cast never leads to a write into text. The
    // size leaves out the NUL, and the reader meets end of file after the last character.
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    int side = ReadProblem(stream, cells, hands);
    fclose(stream);
    return side;
}

std::string MoveText(Te te, int orientation) {
    // Ten bytes of move text and the NUL.
    char text[11];
    te.Text(text, orientation);
    return std::string(text);
}

std::vector<std::string> MalFiles(const std::string& dir) {
    std::vector<std::string> files;
    DIR* d = opendir(dir.c_str());
    // A directory that cannot be opened looks like an empty one; the caller has to check the
    // number of files.
    if (d == nullptr) return files;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".mal") files.push_back(dir + "/" + name);
    }
    closedir(d);
    return files;
}

// Two bytes in Shift_JIS, as is each kanji, and the byte counts below rest on that: "76", 歩,
// "(77)" and this space make 2 + 2 + 4 + 2 = 10.
const std::string W = "　";  // full-width space

}  // namespace

TEST(KanjiDiagram, ReadsBackAsTheSamePosition) {
    std::vector<std::string> files = MalFiles(KAZANE_TEST_DATA "/referee/mal");
    for (const char* set : {"gts", "musou", "nshogi_mate01", "ya5m_mate03", "ya5m_mate11",
                            "yo_jissen", "zukou"}) {
        std::vector<std::string> more = MalFiles(std::string(KAZANE_TEST_DATA "/corpus/") + set);
        files.insert(files.end(), more.begin(), more.end());
    }
    // Without this bound, absent test data would leave the loop nothing to do and the test would
    // pass.
    ASSERT_GT(files.size(), 400u);
    for (const std::string& file : files) {
        FILE* f = fopen(file.c_str(), "r");
        ASSERT_NE(f, nullptr) << file;
        unsigned char cells[81], again[81];
        int hands[24], handsAgain[24];
        int side = ReadProblem(f, cells, hands);
        // ReadProblem leaves the stream open. Closing it before the assertion keeps a refused file
        // from leaking it.
        fclose(f);
        ASSERT_GE(side, 0) << file;
        std::string text = KanjiOf(Board(cells, hands));
        // The diagram carries no side to move; a problem with gote to move says so below it.
        if (side == GOTE) text += "TEBAN=GOTE\n";
        // Has to stop the test on a mismatch, since after -1 the arrays compared below are not to
        // be used.
        ASSERT_EQ(ReadBack(text, again, handsAgain), side) << file;
        EXPECT_EQ(memcmp(cells, again, 81), 0) << file;
        // Sente's slots are 1 to 7 and gote's the same plus 16; the slots between them hold no
        // hand piece.
        for (int k : {1, 2, 3, 4, 5, 6, 7, 17, 18, 19, 20, 21, 22, 23})
            EXPECT_EQ(hands[k], handsAgain[k]) << file << " hand " << k;
    }
}

TEST(KanjiDiagram, WholeTextOfAProblem) {
    unsigned char cells[81] = {};
    int hands[24] = {};
    // Index 4 is rank 1, file 9 - 4 = 5, and 22 = 2 * 9 + 4 is the same file on rank 3. In the
    // expected text gote's "v" takes the place of the blank before the piece, so the columns stay
    // aligned.
    cells[4] = OU + GOTE;  // 5一
    cells[22] = KI;        // 5三
    hands[KI] = 1;
    const std::string empty = "| ・ ・ ・ ・ ・ ・ ・ ・ ・|";
    const std::string expected =
        "+:00100000\n"
        "-:00000000\n"
        "後手の持駒：なし\n"
        "  ９ ８ ７ ６ ５ ４ ３ ２ １\n"
        "+---------------------------+\n"
        "| ・ ・ ・ ・v玉 ・ ・ ・ ・|一\n" +
        empty + "二\n" +
        "| ・ ・ ・ ・ 金 ・ ・ ・ ・|三\n" + empty + "四\n" + empty + "五\n" + empty + "六\n" +
        empty + "七\n" + empty + "八\n" + empty + "九\n" +
        "+---------------------------+\n"
        "先手の持駒：金" + W + "\n";
    EXPECT_EQ(KanjiOf(Board(cells, hands)), expected);
}

TEST(KanjiDiagram, HandTexts) {
    struct Case {
        const char* sfen;
        std::string sente, gote;
    };
    // Kinds come out from rook down to pawn whatever the order in the SFEN, each followed by a
    // full-width space. A single piece has no number, and an empty hand reads なし.
    const Case cases[] = {
        {"4k4/9/9/9/9/9/9/9/9 b - 1", "なし", "なし"},
        {"4k4/9/9/9/9/9/9/9/9 b 18P 1", "歩十八" + W, "なし"},
        {"4k4/9/9/9/9/9/9/9/9 b R2B3P 1", "飛" + W + "角二" + W + "歩三" + W, "なし"},
        {"4k4/9/9/9/9/9/9/9/9 b PLNSGBR 1",
         "飛" + W + "角" + W + "金" + W + "銀" + W + "桂" + W + "香" + W + "歩" + W, "なし"},
        {"4k4/9/9/9/9/9/9/9/9 b G4l10p 1", "金" + W, "香四" + W + "歩十" + W},
    };
    for (const Case& c : cases) {
        unsigned char cells[81];
        int hands[24], side;
        ASSERT_TRUE(SfenToDiagram(c.sfen, cells, hands, &side));
        std::string text = KanjiOf(Board(cells, hands));
        // The line end belongs to the search: without it a hand of "飛" would also be found at the
        // start of a longer one.
        EXPECT_NE(text.find("先手の持駒：" + c.sente + "\n"), std::string::npos) << c.sfen;
        EXPECT_NE(text.find("後手の持駒：" + c.gote + "\n"), std::string::npos) << c.sfen;
    }
}

// The hand text a record writes is the diagram's, and its buffer is a bound: a text that does
// not fit is cut after its last whole kind, never inside a kanji.
TEST(KanjiDiagram, HandTextIntoABuffer) {
    // A hand is one packed number: adding a kind's unit n times counts n pieces of it.
    const Mochigoma hand = HandUnit[HI] + 2 * HandUnit[KA] + 18 * HandUnit[FU];
    const std::string whole = "飛" + W + "角二" + W + "歩十八" + W;
    char text[HAND_TEXT_SIZE];
    HandKanjiText(hand, text, sizeof(text));
    EXPECT_EQ(text, whole);
    const Mochigoma full = 2 * HandUnit[HI] + 2 * HandUnit[KA] + 4 * HandUnit[KI] +
                           4 * HandUnit[GI] + 4 * HandUnit[KE] + 4 * HandUnit[KY] +
                           18 * HandUnit[FU];
    HandKanjiText(full, text, sizeof(text));
    // Seven kinds of kanji, numeral and space take 6 bytes each, and 十八 needs one numeral more: 44
    // bytes before the NUL.
    EXPECT_EQ(strlen(text), 7 * 6u + 2u) << "every kind fits HAND_TEXT_SIZE";
    // The filler makes a write beyond the given size visible.
    memset(text, 'x', sizeof(text));
    // The whole text is 4 + 6 + 8 = 18 bytes. With size 18 the pawns no longer fit beside the NUL,
    // so 10 bytes remain and text[18] must keep its 'x'.
    HandKanjiText(hand, text, whole.size());  // one byte short of the whole text and its NUL
    EXPECT_EQ(std::string(text), "飛" + W + "角二" + W);
    EXPECT_EQ(text[whole.size()], 'x') << "written past the given size";
    // Even the rook's 4 bytes do not fit, yet the NUL must still be written.
    HandKanjiText(hand, text, 3);
    EXPECT_STREQ(text, "");
}

TEST(MoveText, FourOrientationsAndDrops) {
    // From 77 to 76. Orientation 1 mirrors the file (10 - 7 = 3), 3 mirrors the rank (10 - 6 = 4),
    // and 2 mirrors both, giving 34 from 33.
    const Te pawn(0x76, 0x77, 0, FU, 0);
    EXPECT_EQ(MoveText(pawn, 0), "76歩(77)" + W);
    EXPECT_EQ(MoveText(pawn, 1), "36歩(37)" + W);
    EXPECT_EQ(MoveText(pawn, 2), "34歩(33)" + W);
    EXPECT_EQ(MoveText(pawn, 3), "74歩(73)" + W);

    // With 成 the text fills its ten bytes, so no padding follows.
    EXPECT_EQ(MoveText(Te(0x23, 0x88, 1, KA, 0), 0), "23角成(88)");
    EXPECT_EQ(MoveText(Te(0x23, 0x88, 1, KA + GOTE, KI), 2), "87角成(22)");
    EXPECT_EQ(MoveText(Te(0x55, 0, 0, KA, 0), 0), "55角打" + W + W);
    // A drop never shows an origin, whatever the orientation.
    EXPECT_EQ(MoveText(Te(0x52, 0, 0, KI + GOTE, 0), 1), "52金打" + W + W);
    // File 5 mirrors onto itself, so only the rank changes: 10 - 2 = 8.
    EXPECT_EQ(MoveText(Te(0x52, 0, 0, KI, 0), 2), "58金打" + W + W);
    EXPECT_EQ(MoveText(Te(0x52, 0, 0, KI, 0), 3), "58金打" + W + W);
    // Promoted pieces by their own names; the unpromote mark and the capture are not shown.
    EXPECT_EQ(MoveText(Te(Te(0x12, 0x13, 0, RY, FU + GOTE).value | TE_UNPROMOTE_BIT), 0),
              "12龍(13)" + W);
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_EQ(MoveText(Te(0x99, 0x11, 1, FU, 0), orientation).size(), 10u);

    // Print writes the same ten bytes to the given stream.
    char buffer[32] = {};
    FILE* stream = fmemopen(buffer, sizeof(buffer), "w");
    pawn.Print(stream, 1);
    // Closing flushes the text into buffer, so the comparison has to wait for it; the zeroed rest
    // ends the string.
    fclose(stream);
    EXPECT_EQ(std::string(buffer), "36歩(37)" + W);
}
