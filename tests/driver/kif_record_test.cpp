// KIF records: their names, their text, the orientations mapped back, and three independent KIF
// readers (shogiops, tsshogi and json-kifu-format, run with node) replaying the corpus solutions
// and the records of a -D6 run, as written.
#include "driver/solution/kif_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/usi_move.h"
#include "corpus_line.h"
#include "mate/line_check.h"
#include "run_program.h"

namespace {

// Checks the KIF writer from the file name to the finished record. Corpus lines are loaded into
// Problem values, written through Record or WriteKifRecord, and compared with fixed text, with
// records of the same line solved on a turned board, or with what outside readers report. The
// turning helpers here are separate from the writer, so an error in mapping moves back shows up as
// a difference. Lines that do not mate must be refused, which Record reports as an empty string.
struct Problem {
    std::string name;
    CorpusLine line;
};

// The machine-made sets, or every set with allSets (the classics' lines are kept only where
// they are plain-rule mates).
std::vector<Problem> CorpusProblems(bool allSets = false) {
    std::vector<Problem> problems;
    for (const CorpusEntry& e : LoadCorpusTsv()) {
        if (!(allSets || IsMachineMadeSet(e.set))) continue;
        CorpusLine line = ReadCorpusLine(e.sfen, e.solution);
        // Machine-made lines are kept without this check, even if they failed to parse, so that
        // the tests can report them by name. Other lines that do not mate are dropped; no reason
        // is wanted, hence the null buffer.
        if (!IsMachineMadeSet(e.set) && !CheckMateLine(line.start, line.attacker, line.moves.data(),
                                                      int(line.moves.size()), nullptr, 0))
            continue;
        problems.push_back({e.set + "-" + e.id, line});
    }
    return problems;
}

// Returns the bytes WriteKif produced, or an empty string when it refused, so a test for refusal
// can simply compare with "".
std::string Record(const Board& start, int side, const std::vector<Te>& line, int orientation) {
    FILE* out = tmpfile();
    EXPECT_NE(out, nullptr);
    bool ok = WriteKif(out, start, side, line.data(), int(line.size()), orientation);
    std::string bytes;
    if (ok) {
        // A stream opened for update has to be repositioned between writing and reading.
        rewind(out);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), out)) > 0) bytes.append(buffer, n);
    }
    fclose(out);
    return bytes;
}

// The problem turned into orientation k as the batch driver builds it: 1 mirrored, 2 rotated,
// 3 flipped, colours and hands exchanged in 2 and 3.
Board Oriented(const Board& board, int k) {
    unsigned char cells[81];
    int hands[24] = {};
    const bool swap = k >= 2;
    for (int rank = 1; rank <= 9; ++rank)
        for (int file = 9; file >= 1; --file) {
            // Reads the source square for each target cell, while OrientedMove maps from source to
            // target with the same k. The two agree because mirroring, half a turn and flipping
            // each undo themselves. Cells run from file 9 to file 1 in each rank: 9 on rank 1 is
            // index 0, 1 on rank 9 is index 80.
            int sq = MapSquare(MakeSquare(file, rank), k);
            int code = board.ban[sq];
            // An empty square stays 0; exchanging its colour bit would turn it into a nonzero
            // code.
            cells[(rank - 1) * 9 + (9 - file)] = code != 0 && swap ? code ^ GOTE_BIT : code;
        }
    for (int kind = FU; kind <= HI; ++kind) {
        // Index kind holds sente's pieces and kind + 16 gote's, so a swap writes each hand to the
        // other half.
        hands[kind + (swap ? 16 : 0)] = HandCount(board.handS, kind);
        hands[kind + (swap ? 0 : 16)] = HandCount(board.handG, kind);
    }
    return Board(cells, hands);
}

Te OrientedMove(Te te, int k) {
    const int swap = k >= 2 ? GOTE_BIT : 0;
    // A drop has no source square, so its 0 must not go through MapSquare.
    const int from = te.IsDrop() ? 0 : MapSquare(te.from(), k);
    return Te(MapSquare(te.to(), k), from, te.promote(), te.piece() ^ swap, 0);
}

}  // namespace

TEST(KifRecord, PathFromTheProblemName) {
    struct Case {
        const char* dir;
        const char* name;
        int line;
        const char* path;  // nullptr: refused
    } cases[] = {
        {"out", "p.mal", 0, "out/p.kif"},
        // Problems of one name in different folders keep their folders.
        {"out/", "problems/zukou/007.mal", 0, "out/problems/zukou/007.kif"},
        {"out", "problems/musou/007.mal", 0, "out/problems/musou/007.kif"},
        {"out", "表/表.mal", 0, "out/表/表.kif"},  // 表 is 0x95 0x5C in Shift_JIS
        {"out", "notes.txt", 0, "out/notes.txt.kif"},
        {"out", "x.mal.bak", 0, "out/x.mal.bak.kif"},
        {"out", "list/set.sfen", 12, "out/list/set.sfen-12.kif"},
        {"", "p.mal", 0, "p.kif"},
        // No folder leads out of dir.
        {"out", "../../etc/p.mal", 0, "out/etc/p.kif"},
        {"out", "/abs/./x//p.mal", 0, "out/abs/x/p.kif"},
        {"out", "a/../b/p.mal", 0, "out/b/p.kif"},
        {"out", "a/b/../../../../p.mal", 0, "out/p.kif"},
        {"out", "..", 0, nullptr},
        {"out", "dir/.", 0, nullptr},
        {"out", "dir/..", 0, nullptr},
        {"out", "dir/", 0, nullptr},
        {"out", "", 0, nullptr},
    };
    for (const auto& c : cases) {
        char path[KIF_PATH_SIZE];
        bool ok = KifRecordPath(c.dir, c.name, c.line, path, sizeof(path));
        if (c.path == nullptr) {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_STREQ(path, "") << c.name;
        } else {
            EXPECT_TRUE(ok) << c.name;
            EXPECT_STREQ(path, c.path) << c.name;
        }
    }
    // The path buffer is a bound: one byte short refuses, and nothing is written past it.
    char path[20];
    memset(path, 'x', sizeof(path));
    EXPECT_FALSE(KifRecordPath("out", "d/abcdef.mal", 0, path, 16));
    EXPECT_STREQ(path, "");
    EXPECT_EQ(path[16], 'x');
    EXPECT_TRUE(KifRecordPath("out", "d/abcdef.mal", 0, path, 17));
    EXPECT_STREQ(path, "out/d/abcdef.kif");
}

// The whole text of two records (ya5m_mate07 0011 and nshogi_mate01 0002): the diagram with
// both hands, drops, recaptures, a silver that stays unpromoted in the zone (written without
// "不成", as KIF readers expect), the end; gote to move in the second.
TEST(KifRecord, TextOfRecords) {
    CorpusLine c = ReadCorpusLine(
        "l1gks1gnl/3s5/p1S1pp3/2+Bp4p/1p2P4/P1PP1P1P1/1P6P/1BKG5/LN4+rNL b GSN4Pr 101",
        "S*7b 7a7b 7c7b 6a7b N*8d 7b6a G*7b");
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(Record(c.start, c.attacker, c.moves, 0),
              "後手の持駒：飛　\r\n"
              "  ９ ８ ７ ６ ５ ４ ３ ２ １\r\n"
              "+---------------------------+\r\n"
              "|v香 ・v金v玉v銀 ・v金v桂v香|一\r\n"
              "| ・ ・ ・v銀 ・ ・ ・ ・ ・|二\r\n"
              "|v歩 ・ 銀 ・v歩v歩 ・ ・ ・|三\r\n"
              "| ・ ・ 馬v歩 ・ ・ ・ ・v歩|四\r\n"
              "| ・v歩 ・ ・ 歩 ・ ・ ・ ・|五\r\n"
              "| 歩 ・ 歩 歩 ・ 歩 ・ 歩 ・|六\r\n"
              "| ・ 歩 ・ ・ ・ ・ ・ ・ 歩|七\r\n"
              "| ・ 角 玉 金 ・ ・ ・ ・ ・|八\r\n"
              "| 香 桂 ・ ・ ・ ・v龍 桂 香|九\r\n"
              "+---------------------------+\r\n"
              "先手の持駒：金　銀　桂　歩四　\r\n"
              "手数----指手---------消費時間--\r\n"
              "   1 ７二銀打     ( 0:00/00:00:00)\r\n"
              "   2 同　金(71)   ( 0:00/00:00:00)\r\n"
              "   3 同　銀(73)   ( 0:00/00:00:00)\r\n"
              "   4 同　玉(61)   ( 0:00/00:00:00)\r\n"
              "   5 ８四桂打     ( 0:00/00:00:00)\r\n"
              "   6 ６一玉(72)   ( 0:00/00:00:00)\r\n"
              "   7 ７二金打     ( 0:00/00:00:00)\r\n"
              "   8 詰み         ( 0:00/00:00:00)\r\n"
              "まで7手で詰み\r\n");

    c = ReadCorpusLine("l2gs3l/1k4+N+P1/1p1s5/p1r3p1p/3Kp4/P3P1P2/GPN6/Lg+b6/1N1+p4L w 6PNSGBRps 1",
                       "7h5f");
    ASSERT_TRUE(c.ok) << c.error;
    std::string record = Record(c.start, c.attacker, c.moves, 0);
    EXPECT_NE(record.find("| ・v玉 ・ ・ ・ ・ 圭 と ・|二\r\n"), std::string::npos);
    EXPECT_NE(record.find("後手の持駒：銀　歩　\r\n"), std::string::npos);
    EXPECT_NE(record.find("\r\n先手の持駒：飛　角　金　銀　桂　歩六　\r\n後手番\r\n手数----"),
              std::string::npos);
    EXPECT_NE(record.find("   1 ５六馬(78)   ( 0:00/00:00:00)\r\n   2 詰み  "), std::string::npos);
    EXPECT_NE(record.find("\r\nまで1手で詰み\r\n"), std::string::npos);
}

// Every machine-made solution, written as a record: in the file's orientation whichever
// orientation it was solved in, and refused once it no longer mates.
TEST(KifRecord, CorpusRecordsInEveryOrientation) {
    auto problems = CorpusProblems();
    // Guards against a missing or shortened corpus, with which the loop would pass without testing
    // much.
    ASSERT_GE(problems.size(), 200u);
    for (const auto& p : problems) {
        ASSERT_TRUE(p.line.ok) << p.name << ": " << p.line.error;
        const auto& line = p.line.moves;
        std::string asRead = Record(p.line.start, p.line.attacker, line, 0);
        ASSERT_FALSE(asRead.empty()) << p.name;
        for (int k = 1; k <= 3; ++k) {
            Board solved = Oriented(p.line.start, k);
            // Orientations 2 and 3 exchange the colours, so the attacker changes with them.
            const int side = p.line.attacker ^ (k >= 2 ? GOTE : 0);
            std::vector<Te> solvedLine;
            for (Te te : line) solvedLine.push_back(OrientedMove(te, k));
            char why[LINE_CHECK_WHY_SIZE];
            // Confirms first that the turned line really mates on the turned board; a mismatch
            // below then points to the writer's mapping.
            ASSERT_TRUE(CheckMateLine(solved, side, solvedLine.data(), int(solvedLine.size()), why,
                                      sizeof(why)))
                << p.name << " orientation " << k << ": " << why;
            // The writer gets the original board but the turned moves, with k telling it how to
            // map them back.
            EXPECT_EQ(Record(p.line.start, p.line.attacker, solvedLine, k), asRead)
                << p.name << " orientation " << k;
        }
        // Without its last move the line ends on the defender's reply, or is empty for a mate in
        // one. Removing two ends it on an attacking move that does not mate. The size check keeps
        // pop_back from running on an empty vector.
        std::vector<Te> shortened(line.begin(), line.end() - 1);
        EXPECT_EQ(Record(p.line.start, p.line.attacker, shortened, 0), "") << p.name;
        if (line.size() >= 3) {
            shortened.pop_back();
            EXPECT_EQ(Record(p.line.start, p.line.attacker, shortened, 0), "") << p.name;
        }
        // The same moves with the wrong side attacking must be refused as well.
        EXPECT_EQ(Record(p.line.start, p.line.attacker ^ GOTE, line, 0), "") << p.name;
    }
}

// A refused line or an unwritable path leaves no file; a written one replaces what was there,
// unless it is asked not to.
TEST(KifRecord, FileIsWrittenWholeOrNotAtAll) {
    CorpusLine c = ReadCorpusLine("7nk/9/7GP/9/9/9/9/9/9 b - 1", "1c1b");
    ASSERT_TRUE(c.ok);
    std::string dir = MakeTempDirectory();
    std::string path = dir + "/p.kif";
    WriteFileBytes(path, "old");
    EXPECT_FALSE(WriteKifRecord(path.c_str(), c.start, GOTE, c.moves.data(), 1, 0));
    EXPECT_EQ(ReadFileBytes(path), "old") << "a refused line must not touch the file";
    EXPECT_FALSE(WriteKifRecord(path.c_str(), c.start, SENTE, c.moves.data(), 1, 4));
    EXPECT_FALSE(
        WriteKifRecord((dir + "/missing/p.kif").c_str(), c.start, SENTE, c.moves.data(), 1, 0));
    // Asked not to replace, it leaves a file there alone and says so; a new name is written.
    errno = 0;
    EXPECT_FALSE(WriteKifRecord(path.c_str(), c.start, SENTE, c.moves.data(), 1, 0, false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFileBytes(path), "old");
    const std::string fresh = dir + "/q.kif";
    ASSERT_TRUE(WriteKifRecord(fresh.c_str(), c.start, SENTE, c.moves.data(), 1, 0, false));
    EXPECT_EQ(ReadFileBytes(fresh), Record(c.start, SENTE, c.moves, 0));
    ASSERT_TRUE(WriteKifRecord(path.c_str(), c.start, SENTE, c.moves.data(), 1, 0));
    EXPECT_EQ(ReadFileBytes(path), Record(c.start, SENTE, c.moves, 0));
    remove(path.c_str());
    remove(fresh.c_str());
    rmdir(dir.c_str());
    EXPECT_NE(access(dir.c_str(), F_OK), 0) << "a temporary file was left in the folder";
}

namespace {

// What the readers make of each record: "ok", the final SFEN, the plies and "mate", and the
// moves that could have promoted and did not; or "error:<reason>".
struct Replay {
    std::string verdict;  // everything but the last column of an "ok" line
    int kept = 0;
};

// Runs the three readers on the files, as written. False (the test is to be skipped, why says
// so) without node or without the npm packages (npm ci in tests/tools).
bool ReplayRecords(const std::vector<std::string>& files, std::map<std::string, Replay>* replays,
                   std::string* why) {
    ProgramResult result;
    if (!RunNodeTool(KAZANE_TEST_TOOLS, "kif_replay.mjs", files, &result, why)) return false;
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    std::stringstream lines(result.out);
    std::string row;
    while (std::getline(lines, row)) {
        const size_t tab = row.find('\t'), last = row.rfind('\t');
        EXPECT_NE(tab, std::string::npos) << row;
        if (tab == std::string::npos) continue;
        Replay& r = (*replays)[row.substr(0, tab)];
        r.verdict = row.substr(tab + 1);
        if (r.verdict.compare(0, 3, "ok\t") == 0) {
            r.verdict = row.substr(tab + 1, last - tab - 1);
            r.kept = atoi(row.c_str() + last + 1);
        }
    }
    EXPECT_EQ(replays->size(), files.size()) << result.out;
    return true;
}

// The final SFEN (without its move number), plies and "mate" of a line played out.
std::string ReplayedLine(const Board& start, int attacker, const std::vector<Te>& line) {
    Board board = start;
    int side = attacker;
    for (Te te : line) {
        board.Move(side, te);
        side ^= GOTE;
    }
    char sfen[SFEN_SIZE];
    EXPECT_TRUE(BoardToSfen(board, side, sfen, sizeof(sfen)));
    std::string s = sfen;
    return "ok\t" + s.substr(0, s.rfind(' ')) + "\t" + std::to_string(line.size()) + "\tmate";
}

}  // namespace

// Three independent readers open every record, the classics' long lines included, and replay
// it to the same mate.
TEST(KifRecord, IndependentReadersReplayTheRecords) {
    std::string dir = MakeTempDirectory();
    std::vector<std::string> files;
    std::map<std::string, std::string> expected;  // file -> verdict
    auto problems = CorpusProblems(true);
    ASSERT_GE(problems.size(), 250u);
    for (const auto& p : problems) {
        ASSERT_TRUE(p.line.ok) << p.name;
        char path[KIF_PATH_SIZE];
        ASSERT_TRUE(KifRecordPath(dir.c_str(), (p.name + ".mal").c_str(), 0, path, sizeof(path)));
        const auto& line = p.line.moves;
        ASSERT_TRUE(
            WriteKifRecord(path, p.line.start, p.line.attacker, line.data(), int(line.size()), 0))
            << p.name;
        expected[path] = ReplayedLine(p.line.start, p.line.attacker, line);
        files.push_back(path);
    }
    std::map<std::string, Replay> replays;
    std::string why;
    const bool ran = ReplayRecords(files, &replays, &why);
    for (const auto& f : files) remove(f.c_str());
    rmdir(dir.c_str());
    if (!ran) GTEST_SKIP() << why;
    int kept = 0;
    for (const auto& f : files) {
        EXPECT_EQ(replays[f].verdict, expected[f]) << f;
        kept += replays[f].kept;
    }
    EXPECT_GT(kept, 0) << "no line keeps a piece unpromoted where it could promote";
}

// The records of a -D6 run over every bundled machine-made problem open in the three readers
// as written and replay the listed shortest mate's length to a mate; some of them keep a piece
// unpromoted where it could promote.
TEST(KifRecord, SolvedRecordsOpenInEveryReader) {
    if (FindOnPath("node").empty()) GTEST_SKIP() << "node is not installed";
    std::string dir = MakeTempDirectory();
    std::vector<std::string> args = {"-D6", "-H", "64", "-s", "30", "-p", "kif"};
    std::map<std::string, int> lengths;  // record stem -> listed plies
    for (const CorpusEntry& e : LoadCorpusTsv()) {
        if (!IsMachineMadeSet(e.set)) continue;
        const std::string stem = e.set + "-" + e.id;
        WriteFileBytes(dir + "/" + stem + ".mal",
                       ReadFileBytes(KAZANE_TEST_DATA "/corpus/" + e.set + "/" + e.id + ".mal"));
        args.push_back(stem + ".mal");
        lengths[stem] = e.length;
    }
    ASSERT_GE(lengths.size(), 200u);
    ASSERT_EQ(mkdir((dir + "/kif").c_str(), 0777), 0);
    ProgramResult run = RunProgram(KAZANE_PROGRAM, args, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> files;
    if (DIR* d = opendir((dir + "/kif").c_str())) {
        while (dirent* entry = readdir(d))
            if (entry->d_name[0] != '.') files.push_back(dir + "/kif/" + entry->d_name);
        closedir(d);
    }
    EXPECT_EQ(files.size(), lengths.size()) << "one record per problem";
    std::map<std::string, Replay> replays;
    std::string why;
    const bool ran = ReplayRecords(files, &replays, &why);
    for (const auto& f : files) remove(f.c_str());
    rmdir((dir + "/kif").c_str());
    for (const auto& l : lengths) remove((dir + "/" + l.first + ".mal").c_str());
    rmdir(dir.c_str());
    if (!ran) GTEST_SKIP() << why;
    int kept = 0;
    for (const auto& f : files) {
        const std::string name = f.substr(f.rfind('/') + 1);
        const std::string stem = name.substr(0, name.size() - 4);
        ASSERT_TRUE(lengths.count(stem)) << f;
        const Replay& r = replays[f];
        const std::string end = "\t" + std::to_string(lengths[stem]) + "\tmate";
        EXPECT_TRUE(r.verdict.compare(0, 3, "ok\t") == 0 && r.verdict.size() > end.size() &&
                    r.verdict.compare(r.verdict.size() - end.size(), end.size(), end) == 0)
            << f << ": " << r.verdict << ", listed " << lengths[stem] << " plies";
        kept += r.kept;
    }
    EXPECT_GT(kept, 0) << "no record keeps a piece unpromoted where it could promote";
}
