// The format's rules on small hand-written problems.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "mal_file.h"

namespace {

const std::string kWide = "　";  // full-width space
const std::string kEmptyRow = "| ・ ・ ・ ・ ・ ・ ・ ・ ・|";

// A diagram with the gote king on 5一, a sente gold on 5三 and the given hands;
// rows[r], when given, replaces rank r+1.
std::string Diagram(const std::string& gote_hand, const std::string& sente_hand,
                    std::vector<std::string> rows = {}) {
    // Ranks not given become empty strings, which stand for the default row. This also makes
    // rows[0] to rows[8] valid when the caller passes fewer.
    rows.resize(9);
    // Only the first three entries are set and the other six are null, so the loop below must not
    // use them from r = 3 on.
    const char* defaults[9] = {"| ・ ・ ・ ・v玉 ・ ・ ・ ・|一", "| ・ ・ ・ ・ ・ ・ ・ ・ ・|二",
                               "| ・ ・ ・ ・ 金 ・ ・ ・ ・|三"};
    std::string text = "後手の持駒：" + gote_hand + "\n";
    // Neither the file numerals nor the border begins with a bar, so the reader does not take them
    // for rows. They do count as lines: rank r stands on line r + 3.
    text += "  ９ ８ ７ ６ ５ ４ ３ ２ １\n+---------------------------+\n";
    for (int r = 0; r < 9; ++r) {
        text += !rows[r].empty() ? rows[r] : r < 3 ? defaults[r] : kEmptyRow;
        text += "\n";
    }
    text += "+---------------------------+\n";
    text += "先手の持駒：" + sente_hand + "\n";
    return text;
}

std::string Minimal() {
    return Diagram("なし", "金" + kWide);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text. Otherwise turning "\n" into "\r\n" would find
    // the new "\n" again and never end.
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Index 0 is file 9 of rank 1 and the files run down from there, so 5三 is 2 * 9 + 4 = 22. The code
// is the piece, plus 16 for gote: 24 is gote's king, 8 + 16.
std::vector<int> Cells(std::initializer_list<std::pair<int, int>> pieces) {
    std::vector<int> cells(81, 0);
    for (const auto& [index, code] : pieces) cells[index] = code;
    return cells;
}

// A hand entry has the index of its piece code, so gote's again start 16 higher.
std::vector<int> Hands(std::initializer_list<std::pair<int, int>> counts) {
    std::vector<int> hands(24, 0);
    for (const auto& [index, n] : counts) hands[index] = n;
    return hands;
}

TEST(ReaderEdge, MinimalProblem) {
    const MalResult r = ReadMalText(Minimal());
    EXPECT_TRUE(r.guards_intact);
    EXPECT_EQ(r.side, 0);
    EXPECT_EQ(r.cells, Cells({{4, 24}, {22, 5}}));  // every other cell cleared
    EXPECT_EQ(r.hands, Hands({{5, 1}}));
    EXPECT_EQ(r.reason, "");
}

// The gote line counts only behind sente's hand line, anywhere in a line and in exact spelling,
// and nothing later takes it back. With lone CRs the whole problem is a single line shorter than
// 511 bytes, so no row begins a line and the file is refused.
TEST(ReaderEdge, SideToMove) {
    struct Case {
        const char* what;
        std::string text;
        int side;
    } cases[] = {
        {"gote line", Minimal() + "TEBAN=GOTE\n", 16},
        {"inside other text", Minimal() + "# TEBAN=GOTE (gote attacks)\n", 16},
        {"nothing resets it", Minimal() + "TEBAN=GOTE\nTEBAN=SENTE\n", 16},
        {"other value", Minimal() + "TEBAN=SENTE\n", 0},
        {"lower case", Minimal() + "TEBAN=gote\n", 0},
        {"space after =", Minimal() + "TEBAN= GOTE\n", 0},
        {"before the sente hand", "TEBAN=GOTE\n" + Minimal(), 0},
        {"no line end", Minimal() + "TEBAN=GOTE", 16},
        {"CR LF lines", Replace(Minimal() + "TEBAN=GOTE\n", "\n", "\r\n"), 16},
        {"CR only ends the text", Replace(Minimal(), "\n", "\r"), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadMalText(c.text).side, c.side) << c.what;
    }
}

TEST(ReaderEdge, MissingParts) {
    // Without gote's line the first hand mark is sente's, below the board, and the search for rows
    // starts too late.
    std::string board_then_hand = Minimal().substr(Minimal().find('\n') + 1);
    std::string eight_rows = Minimal();
    // The first match is rank 2, not rank 4, because the default rank 2 begins with the same text.
    // The extra byte erased is the first half of its numeral 二, so the other half stays behind as
    // a line of its own.
    eight_rows.erase(eight_rows.find(kEmptyRow), kEmptyRow.size() + 1);
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"only hand line after the board", board_then_hand},
        {"no sente hand line", Minimal().substr(0, Minimal().rfind("先手"))},
        {"eight rows", eight_rows},
        {"hand mark with an ASCII colon", Replace(Minimal(), "後手の持駒：", "後手の持駒:")},
    };
    for (const Case& c : cases) {
        const MalResult r = ReadMalText(c.text);
        EXPECT_EQ(r.side, -1) << c.what;
        EXPECT_TRUE(r.guards_intact) << c.what;
    }
}

TEST(ReaderEdge, PrintedDiagramWithItsHexLinesReads) {
    // Lines before the first hand mark are passed over, whatever they hold.
    const MalResult r = ReadMalText("+:00000010\n-:00000000\n" + Minimal());
    EXPECT_EQ(r.side, 0);
    EXPECT_EQ(r.cells, Cells({{4, 24}, {22, 5}}));
}

TEST(ReaderEdge, TenthBarLineIsNoLongerARow) {
    std::string text = Minimal();
    // The last "+---" is the bottom border, so the inserted line comes after the nine rows and is
    // never parsed as cells.
    text.insert(text.rfind("+---"), "|x歩 would fail as a row\n");
    EXPECT_EQ(ReadMalText(text).side, 0);

    // Phase 3 looks for its mark from the tenth line on, even in a "|" line.
    text = Diagram("なし", "");
    // Sente's own line has to go, so that the mark in the bar line is the only one left to find.
    text.erase(text.rfind("先手"));
    text.insert(text.rfind("+---"), "|先手の持駒：飛" + kWide + "\n");
    const MalResult r = ReadMalText(text);
    EXPECT_EQ(r.side, 0);
    EXPECT_EQ(r.hands, Hands({{7, 1}}));
}

// A cell is one prefix byte, a space or v, and then a two-byte name. If no name matches, the cell
// is empty and only the prefix is used up, so nine plain spaces make a full row. In "|  金" the
// first space is an empty cell and the second is the prefix of 金, which lands on file 8.
TEST(ReaderEdge, RowCells) {
    struct Case {
        const char* what;
        std::string row;  // rank 4
        int side;
        std::vector<int> rank4;
    } cases[] = {
        {"x prefix fails", "| ・ ・x歩 ・ ・ ・ ・ ・ ・|四", -1, {}},
        {"tab prefix fails", "|\t・ ・ ・ ・ ・ ・ ・ ・ ・|四", -1, {}},
        {"27 ASCII spaces", "|" + std::string(27, ' '), 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"9 ASCII spaces", "|" + std::string(9, ' '), 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"8 ASCII spaces: ninth prefix missing", "|" + std::string(8, ' '), -1, {}},
        {"empty mark after v", "|v・v歩 ・ ・ ・ ・ ・ ・ ・", 0, {0, 17, 0, 0, 0, 0, 0, 0, 0}},
        {"unknown name: only the prefix is consumed",
         "|  金 ・ ・ ・ ・ ・ ・ ・ ・",
         0,
         {0, 5, 0, 0, 0, 0, 0, 0, 0}},
        {"unknown kanji: its first byte is the next prefix",
         "| 犬 ・ ・ ・ ・ ・ ・ ・ ・",
         -1,
         {}},
        {"no frame, junk after the ninth cell",
         "| 歩v香 桂v銀 王v竜 龍v杏 とxyz",
         0,
         {1, 18, 3, 20, 8, 31, 15, 26, 9}},
        {"short row", "| ・ ・ ・", -1, {}},
        {"bar alone", "|", -1, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rows(9);
        rows[3] = c.row;
        const MalResult r = ReadMalText(Diagram("なし", "", rows));
        EXPECT_EQ(r.side, c.side) << c.what;
        EXPECT_TRUE(r.guards_intact) << c.what;
        // Refused rows have no expected cells, so there is nothing to compare.
        if (c.side < 0) continue;
        // Rank 4 covers indices 3 * 9 = 27 to 35.
        const std::vector<int> rank4(r.cells.begin() + 27, r.cells.begin() + 36);
        EXPECT_EQ(rank4, c.rank4) << c.what;
    }
}

// 王 reads as 玉 and 竜 as 龍. A promoted piece is its base code plus 8, as in 歩 1 and と 9; gold has
// no promoted form, so 13 and 29 do not appear. Each case has one king of either side, which keeps
// it within the material limits.
TEST(ReaderEdge, EveryPieceNameAndCode) {
    struct Case {
        std::vector<std::string> rows;
        std::vector<int> ranks123;
    } cases[] = {
        {{"| ・ ・ ・ ・v玉 ・ ・ ・ ・", "| 歩 香 桂 銀 金 角 飛 玉 ・",
          "| と 杏 圭 全 馬 龍 ・ ・ ・"},
         {0, 0, 0, 0, 24, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 10, 11, 12, 14, 15, 0, 0, 0}},
        {{"| ・ ・ ・ ・v王 ・ ・ ・ ・", "|v歩v香v桂v銀v金v角v飛 王 ・",
          "|vとv杏v圭v全v馬v竜 ・ ・ ・"},
         {0,  0,  0, 0, 24, 0,  0,  0,  0,  17, 18, 19, 20, 21,
          22, 23, 8, 0, 25, 26, 27, 28, 30, 31, 0,  0,  0}},
    };
    for (const Case& c : cases) {
        const MalResult r = ReadMalText(Diagram("なし", "なし", c.rows));
        ASSERT_EQ(r.side, 0);
        std::vector<int> want = c.ranks123;
        // Ranks 4 to 9 keep their default empty rows, hence zeros.
        want.resize(81, 0);
        EXPECT_EQ(r.cells, want);
    }
}

// A hand is a run of names, each followed by its count words, whose values add up: 十八 is 10 + 8
// and ５１ is 5 + 1 = 6. A wide space directly behind a name counts one, but behind a number it adds
// nothing. The first text that is no name ends the list, so in なし金二 the gold is never reached.
TEST(ReaderEdge, HandTexts) {
    struct Case {
        const char* what;
        std::string sente_hand;
        std::vector<int> hands;  // entries 0..7
    } cases[] = {
        {"none", "なし", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"empty", "", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"eighteen pawns", "歩十八" + kWide, {0, 18, 0, 0, 0, 0, 0, 0}},
        {"eleven, not ten and one", "歩十一", {0, 11, 0, 0, 0, 0, 0, 0}},
        {"one of each, printed form",
         "飛" + kWide + "角" + kWide + "金" + kWide + "銀" + kWide + "桂" + kWide + "香" + kWide +
             "歩" + kWide,
         {0, 1, 1, 1, 1, 1, 1, 1}},
        {"numbers",
         "飛二" + kWide + "角二" + kWide + "金三" + kWide + "銀三" + kWide + "桂四" + kWide +
             "香二" + kWide + "歩九" + kWide,
         {0, 9, 2, 4, 3, 3, 2, 2}},
        {"name without a count adds nothing", "飛角二", {0, 0, 0, 0, 0, 0, 2, 0}},
        {"any order", "歩三" + kWide + "金二" + kWide + "香", {0, 3, 0, 0, 0, 2, 0, 0}},
        {"ASCII spaces after a count", "金二  銀 ", {0, 0, 0, 0, 0, 2, 0, 0}},
        {"full-width digits", "金２" + kWide + "歩５１", {0, 6, 0, 0, 0, 2, 0, 0}},
        {"１０ is one then zero", "銀１０", {0, 0, 0, 0, 1, 0, 0, 0}},
        // After a count word only the later words of the table are tried.
        {"五 then 十", "歩五十", {0, 5, 0, 0, 0, 0, 0, 0}},
        {"１ then ５", "歩１５", {0, 1, 0, 0, 0, 0, 0, 0}},
        {"十 then ５", "歩十５", {0, 15, 0, 0, 0, 0, 0, 0}},
        {"text that is no name ends the list", "なし金二", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"ASCII digits are no count", "金2", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"promoted names and the empty mark add nothing",
         "と九" + kWide + "馬" + kWide + "・二",
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const MalResult r = ReadMalText(Diagram("なし", c.sente_hand));
        ASSERT_EQ(r.side, 0) << c.what;
        // Entries 0 to 7 are sente's. The other 16 hold gote's hand, given as なし here, and must
        // stay zero.
        EXPECT_EQ(std::vector<int>(r.hands.begin(), r.hands.begin() + 8), c.hands) << c.what;
        EXPECT_EQ(std::vector<int>(r.hands.begin() + 8, r.hands.end()), std::vector<int>(16, 0))
            << c.what;
    }
}

// Pawn 1 + 16 = 17 and rook 7 + 16 = 23. Sente's bare 歩 has no count and adds nothing. In the
// second text the repeated 持 is no piece name and ends the list, so the silver behind it is not
// counted.
TEST(ReaderEdge, GoteHandGoesToEntries17To23) {
    const MalResult r = ReadMalText(Diagram("飛" + kWide + "歩十七" + kWide, "歩"));
    ASSERT_EQ(r.side, 0);
    EXPECT_EQ(r.hands, Hands({{17, 17}, {23, 1}}));
    // Only the text after the first mark is the list.
    const MalResult twice = ReadMalText(Diagram("金" + kWide + "持駒：銀" + kWide, "なし"));
    EXPECT_EQ(twice.hands, Hands({{21, 1}}));
}

// Limits cover the board and both hands together, with promoted pieces counted as their base
// piece. The default board already holds one gold, so 金四 makes 5 and fails while 金三 makes 4. The
// tokin case is 9 + 9 + 1 = 19 pawns.
TEST(ReaderEdge, MaterialLimits) {
    std::vector<std::string> two_sente_kings(9);
    // Takes gote's king off the board. The total is then only two kings, and the refusal can come
    // only from both being sente's.
    two_sente_kings[0] = kEmptyRow;
    two_sente_kings[8] = "| 玉 ・ ・ ・ ・ ・ ・ ・ 王";
    std::vector<std::string> two_gote_kings(9);
    two_gote_kings[8] = "| ・ ・ ・ ・ ・ ・ ・ ・v王";
    std::vector<std::string> third_king(9);
    // Adds sente's king to gote's default one, which is still allowed. The third king comes from
    // the hand text of the cases that use this board.
    third_king[8] = "| 玉 ・ ・ ・ ・ ・ ・ ・ ・";
    std::vector<std::string> three_bishops(9);
    // Two bishops on the board, one of them promoted and gote's; the case adds a third in sente's
    // hand.
    three_bishops[8] = "| 角v馬 ・ ・ ・ ・ ・ ・ ・";
    std::vector<std::string> promoted_pawn(9);
    promoted_pawn[8] = "|vと ・ ・ ・ ・ ・ ・ ・ ・";
    struct Case {
        const char* what;
        std::string text;
        int side;
    } cases[] = {
        {"19 pawns in one hand", Diagram("なし", "歩十" + kWide + "歩九"), -1},
        {"18 pawns over both hands", Diagram("歩九", "歩九"), 0},
        {"19 pawns over both hands", Diagram("歩十", "歩九"), -1},
        {"a tokin counts as a pawn", Diagram("歩九", "歩九", promoted_pawn), -1},
        {"five golds", Diagram("金四", ""), -1},  // the board holds one gold
        {"four golds", Diagram("金三", ""), 0},
        {"five lances", Diagram("香三", "香二"), -1},
        {"five knights", Diagram("桂五", ""), -1},
        {"five silvers", Diagram("銀五", ""), -1},
        {"three bishops, one promoted", Diagram("", "角" + kWide, three_bishops), -1},
        {"three rooks", Diagram("飛三", ""), -1},
        {"two gote kings, 玉 and 王", Diagram("", "", two_gote_kings), -1},
        {"two sente kings", Diagram("", "", two_sente_kings), -1},
        {"one king each", Diagram("", "", third_king), 0},
        {"a king named in a hand counts", Diagram("", "玉" + kWide, third_king), -1},
        {"a king without a count does not", Diagram("", "玉", third_king), 0},
    };
    for (const Case& c : cases) {
        const MalResult r = ReadMalText(c.text);
        EXPECT_EQ(r.side, c.side) << c.what;
        EXPECT_TRUE(r.guards_intact) << c.what;
    }
}

// The reason given for a refused file names the line (of the Diagram: 1 gote's hand, 4 to 12
// ranks 1 to 9, 14 sente's hand) and what was wrong there.
TEST(ReaderEdge, FailureReasonsNameTheLine) {
    // Takes the rank as the messages count it, from 1, and leaves the other eight at their
    // defaults.
    auto rank = [](int r, const std::string& row) {
        std::vector<std::string> rows(9);
        rows[r - 1] = row;
        return rows;
    };
    std::string eight_rows = Minimal();
    // The leftover half of the numeral keeps the file at 14 lines, which the expected reason
    // depends on.
    eight_rows.erase(eight_rows.find(kEmptyRow), kEmptyRow.size() + 1);
    // 後手の持駒：なし in UTF-8, then the rest of the file as it would be in UTF-8 too.
    const std::string utf8 =
        "\xe5\xbe\x8c\xe6\x89\x8b\xe3\x81\xae\xe6\x8c\x81\xe9\xa7\x92\xef\xbc\x9a\xe3\x81\xaa"
        "\xe3\x81\x97\n| \xe3\x83\xbb\n";
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    } cases[] = {
        {"x prefix", Diagram("なし", "", rank(4, "| ・ ・x歩 ・ ・ ・ ・ ・ ・|四")),
         "line 7, rank 4: the cell of file 7 starts with neither a space nor \"v\""},
        {"short row", Diagram("なし", "", rank(2, "| ・ ・ ・")),
         "line 5, rank 2: the cell of file 6 is missing: the row ends before it"},
        {"19 pawns", Diagram("なし", "歩十" + kWide + "歩九"),
         "line 14: too many pawns: 19, at most 18 on the board and in both hands"},
        {"fifth gold on the board", Diagram("金四", ""),
         "line 6: too many golds: 5, at most 4 on the board and in both hands"},
        {"third king in a hand", Diagram("", "玉" + kWide, rank(9, "| 玉 ・ ・ ・ ・ ・ ・ ・ ・")),
         "line 14: too many kings: 3, at most 2 on the board and in both hands"},
        {"two gote kings", Diagram("", "", rank(9, "| ・ ・ ・ ・ ・ ・ ・ ・v王")),
         "line 12: a second gote king on the board"},
        {"two sente kings", Diagram("", "", {kEmptyRow, "", "", "| 玉 ・ 王 ・ ・ ・ ・ ・ ・"}),
         "line 7: a second sente king on the board"},
        {"empty file", "", "no hand line with 持駒： before the board: the file ends at line 0"},
        {"no hand line at all", Replace(Minimal(), "持駒：", "持駒:"),
         "no hand line with 持駒： before the board: the file ends at line 14"},
        // Sente's hand line is then taken for gote's.
        {"ASCII colon", Replace(Minimal(), "後手の持駒：", "後手の持駒:"),
         "no board after the hand line at line 14: the file ends at line 14 after 0 of the nine "
         "rows (lines that begin with \"|\")"},
        {"UTF-8", utf8, "line 1 is not Shift_JIS text: problem files must be Shift_JIS"},
        {"hand line only after the board", Minimal().substr(Minimal().find('\n') + 1),
         "no board after the hand line at line 13: the file ends at line 13 after 0 of the nine "
         "rows (lines that begin with \"|\")"},
        // The erased row leaves the second byte of its rank numeral as a line.
        {"eight rows", eight_rows,
         "no board after the hand line at line 1: the file ends at line 14 after 8 of the nine "
         "rows (lines that begin with \"|\")"},
        {"no sente hand", Minimal().substr(0, Minimal().rfind("先手")),
         "no hand line with 持駒： after the board: the file ends at line 13"},
    };
    for (const Case& c : cases) {
        const MalResult r = ReadMalText(c.text);
        EXPECT_EQ(r.side, -1) << c.what;
        // The whole text is compared, so a change to the reader's wording has to be made here too.
        EXPECT_EQ(r.reason, c.reason) << c.what;
    }
}

// Without a gote line the reader searches on to the end of the file, so the next read gives EOF.
// The caller still owns the stream.
TEST(ReaderEdge, StreamIsLeftOpenWherePhaseFourStopped) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const std::string text = Minimal();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    EXPECT_EQ(ReadMalStream(f).side, 0);
    EXPECT_EQ(std::fgetc(f), EOF);
    // A successful fseek also clears the end-of-file state, so the second read starts afresh and
    // must give the same side.
    EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0);  // still a usable stream
    EXPECT_EQ(ReadMalStream(f).side, 0);
    // Closing succeeds only because the reader has not closed the stream itself.
    EXPECT_EQ(std::fclose(f), 0);
}

}  // namespace
