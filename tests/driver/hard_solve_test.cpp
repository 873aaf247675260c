// The -D6 solve in the batch run: the mating line and its length after the answer, -F, the
// KIF records of -p, the -V proof walk, and the checks that keep a wrong line from passing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_line.h"
#include "driver/solution/proof_verify.h"
#include "mate/line_check.h"
#include "mate/mate.h"
#include "mate/mate_solver.h"
#include "run_program.h"

namespace {

const std::string CORPUS = std::string(KAZANE_TEST_DATA) + "/corpus/";

// A mate in one whose first proof (-F) is a mate in five.
const char* const MATE1_WITH_LONGER = "nshogi_mate01/0006.mal";
// Gote to move, a mate in one: 82角打.
const char* const GOTE_MATE1 = "nshogi_mate01/0001.mal";
// Its first proof is longer in the file's orientation than mirrored.
const char* const SHORTER_MIRRORED = "ya5m_mate03/0009.mal";

// The -D6 runs with a small table, so the tests stay light under the sanitizers.
ProgramResult Kazane(std::vector<std::string> args, const std::string& dir) {
    args.insert(args.begin(), {"-D6", "-H", "16"});
    return RunProgram(KAZANE_PROGRAM, args, dir);
}

void Copy(const std::string& corpusFile, const std::string& dir, const std::string& name) {
    std::string bytes = ReadFileBytes(CORPUS + corpusFile);
    ASSERT_FALSE(bytes.empty()) << corpusFile;
    WriteFileBytes(dir + "/" + name, bytes);
}

bool StartsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

// One orientation's lines: the answer (ten bytes, or the undecided and no-mate lines), and for
// a mate the "D6: 手数 N (note), 手順 m1 m2 ..." line after it.
struct Solved {
    std::string answer;
    int length = 0;
    std::string note;
    std::vector<std::string> moves;
    std::string check;  // the -V line or a failed check's line, before the answer
};

// The orientations of the run in order, from the lines that follow each "D6: " solver line.
std::vector<Solved> SolvedOrientations(const std::string& out) {
    std::vector<Solved> solved;
    const std::string timeMark = "思考時間：", lengthMark = "D6: 手数 ", lineMark = "), 手順";
    for (const std::string& line : Lines(out)) {
        if (StartsWith(line, "D6: 詰み") || StartsWith(line, "D6: 不")) {
            solved.emplace_back();
        } else if (solved.empty()) {
            continue;
        } else if (StartsWith(line, "D6: 証明") || StartsWith(line, "D6: 手順")) {
            solved.back().check = line;
        } else if (line.find(timeMark) != std::string::npos && !StartsWith(line, "総")) {
            solved.back().answer = line.substr(0, line.find(timeMark));
        } else if (StartsWith(line, lengthMark)) {
            Solved& s = solved.back();
            size_t at = lengthMark.size();
            s.length = std::stoi(line.substr(at));
            size_t open = line.find(" (", at), close = line.find(lineMark, at);
            if (open == std::string::npos || close == std::string::npos) continue;
            s.note = line.substr(open + 2, close - open - 2);
            for (at = close + lineMark.size(); at + 11 <= line.size(); at += 11) {
                EXPECT_EQ(line[at], ' ') << line;
                s.moves.push_back(line.substr(at + 1, 10));
            }
            EXPECT_EQ(at, line.size()) << "a move text is ten bytes: " << line;
        }
    }
    return solved;
}

struct CorpusProblem {
    std::string set, id;
    int length;
};

// The first `count` problems of each machine-made set named.
std::vector<CorpusProblem> FirstProblems(const std::vector<std::string>& sets, int count) {
    std::vector<CorpusProblem> problems;
    std::map<std::string, int> taken;
    for (const CorpusEntry& e : CorpusEntriesOf(sets, MATE_LINE_MAX))
        if (taken[e.set]++ < count) problems.push_back({e.set, e.id, e.length});
    return problems;
}

// kif_replay.mjs on the files: "ok\t<final SFEN>\t<plies>\tmate\t<kept>" and so on by file, or
// false (with *skip) when node or its packages are missing.
bool ReplayRecords(const std::vector<std::string>& files, std::map<std::string, std::string>* rows,
                   std::string* skip) {
    ProgramResult result;
    if (!RunNodeTool(KAZANE_TEST_TOOLS, "kif_replay.mjs", files, &result, skip)) return false;
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    for (const std::string& row : Lines(result.out)) {
        size_t tab = row.find('\t');
        if (tab != std::string::npos) (*rows)[row.substr(0, tab)] = row.substr(tab + 1);
    }
    return true;
}

// The "ok" replay row's plies and end, without the final position and the last column (the
// moves kept unpromoted).
std::string PliesAndEnd(const std::string& row) {
    size_t tab = row.find('\t', 3);
    if (!StartsWith(row, "ok\t") || tab == std::string::npos) return row;
    return row.substr(tab + 1, row.rfind('\t') - tab - 1);
}

}  // namespace

// The shortest mate of a mate in one that has longer mates too is the mate in one: its line
// is the answer alone, logged with it; -F stops at the first proof, which need not be it.
TEST(HardSolve, MateInOneWithLongerMatesGetsTheMateInOne) {
    std::string dir = MakeTempDirectory();
    Copy(MATE1_WITH_LONGER, dir, "p.mal");
    ProgramResult run = Kazane({"-o", "r.log", "p.mal"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<Solved> solved = SolvedOrientations(run.out);
    ASSERT_EQ(solved.size(), 1u) << run.out;
    EXPECT_EQ(solved[0].length, 1) << run.out;
    EXPECT_EQ(solved[0].note, "最短");
    ASSERT_EQ(solved[0].moves.size(), 1u);
    EXPECT_EQ(solved[0].moves[0], solved[0].answer);
    // The position has two mates in one, the corpus lists one of them: the log names the move
    // printed.
    EXPECT_EQ(ReadFileBytes(dir + "/r.log").substr(0, 17), "p.mal\t" + solved[0].answer + "\t");

    ProgramResult first = Kazane({"-F", "p.mal"}, dir);
    ASSERT_EQ(first.status, 0);
    solved = SolvedOrientations(first.out);
    ASSERT_EQ(solved.size(), 1u);
    EXPECT_GE(solved[0].length, 1);
    EXPECT_EQ(solved[0].moves.size(), size_t(solved[0].length));
    EXPECT_EQ(solved[0].note, solved[0].length == 1 ? "最短" : "最初の証明の手順, 最短か未確認");
    std::filesystem::remove_all(dir);
}

// An undecided -D6 solve names its own limit, the -s seconds, and not the other solvers'
// bound of plies, which it does not have.
TEST(HardSolve, UndecidedLineNamesTheTimeLimit) {
    std::string dir = MakeTempDirectory();
    Copy("musou/001.mal", dir, "p.mal");
    ProgramResult run = Kazane({"-F", "-s", "1", "-o", "r.log", "p.mal"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("D6: 不明, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n1秒以内に詰みがあるか不明\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("手以内に詰みがあるか不明"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFileBytes(dir + "/r.log").substr(0, 17), "p.mal\t不明　　　\t");
    std::filesystem::remove_all(dir);
}

// Over the first problems of the machine-made sets: every printed line is as long as the
// corpus mate (a first proof under -F at least as long), its first move is the answer, and its
// record, read back by three independent KIF readers, replays that many plies to a mate. The
// log's node counts are those of the first proof with or without -F.
TEST(HardSolve, LinesAndLengthsAgainstTheCorpusAndTheirRecordsReadBack) {
    auto problems = FirstProblems(
        {"nshogi_mate01", "ya5m_mate03", "ya5m_mate05", "ya5m_mate07", "ya5m_mate09", "gts"}, 4);
    ASSERT_EQ(problems.size(), 24u);
    std::string dir = MakeTempDirectory();
    std::filesystem::create_directory(dir + "/rec");
    std::filesystem::create_directory(dir + "/first");
    std::vector<std::string> names;
    for (const auto& p : problems) {
        names.push_back(p.set + "-" + p.id + ".mal");
        Copy(p.set + "/" + p.id + ".mal", dir, names.back());
    }
    std::string replaySkip;
    for (bool firstProof : {false, true}) {
        std::vector<std::string> args = {"-p", firstProof ? "first" : "rec", "-o",
                                         firstProof ? "first.log" : "rec.log"};
        if (firstProof) args.push_back("-F");
        args.insert(args.end(), names.begin(), names.end());
        ProgramResult run = Kazane(args, dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::vector<Solved> solved = SolvedOrientations(run.out);
        ASSERT_EQ(solved.size(), problems.size()) << run.out;
        std::vector<std::string> files;
        for (size_t i = 0; i < problems.size(); ++i) {
            const Solved& s = solved[i];
            const std::string& name = names[i];
            if (firstProof)
                EXPECT_GE(s.length, problems[i].length) << name;
            else
                EXPECT_EQ(s.length, problems[i].length) << name;
            EXPECT_EQ(s.length % 2, 1) << name;
            ASSERT_EQ(s.moves.size(), size_t(s.length)) << name;
            EXPECT_EQ(s.moves[0], s.answer) << name;
            files.push_back(dir + (firstProof ? "/first/" : "/rec/") +
                            name.substr(0, name.size() - 4) + ".kif");
            EXPECT_TRUE(std::filesystem::exists(files.back())) << files.back();
        }
        std::map<std::string, std::string> rows;
        std::string& skip = replaySkip;
        if (firstProof) {
            // The log holds the first proof's nodes, whether or not the shortest mate is
            // searched after it: logs stay comparable.
            std::vector<std::string> shortest = Lines(ReadFileBytes(dir + "/rec.log"));
            std::vector<std::string> first = Lines(ReadFileBytes(dir + "/first.log"));
            ASSERT_EQ(shortest.size(), problems.size());
            ASSERT_EQ(first.size(), problems.size());
            for (size_t i = 0; i < first.size(); ++i) {
                auto nodes = [](const std::string& line) {
                    size_t end = line.rfind('\t');
                    size_t start = line.rfind('\t', end - 1);
                    return line.substr(start + 1, end - start - 1);
                };
                EXPECT_EQ(nodes(shortest[i]), nodes(first[i])) << names[i];
            }
        }
        if (!ReplayRecords(files, &rows, &skip)) continue;
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(PliesAndEnd(rows[files[i]]), std::to_string(solved[i].length) + "\tmate")
                << files[i] << ": " << rows[files[i]];
    }
    std::filesystem::remove_all(dir);
    // The rest has been checked; only the independent readers were missing.
    if (!replaySkip.empty()) GTEST_SKIP() << replaySkip;
}

// The whole record of a gote mate in one: the problem's diagram as the file has it, 後手番 for
// its side line, the move and the end, in Shift_JIS with CRLF.
TEST(HardSolve, RecordOfAGoteMateInOne) {
    std::string dir = MakeTempDirectory();
    Copy(GOTE_MATE1, dir, "g.mal");
    // The same position on line 2 of a list of positions, named "set.sfen:2", is recorded as
    // "set.sfen-2.kif".
    WriteFileBytes(dir + "/set.sfen",
                   "# the problem of g.mal\n"
                   "sfen Kbg4nl/3sk1gs1/2n4pp/1G1p5/1pP4P1/4S4/P2PPG2P/1L7/LNS4NL w 7P2Rpb 1\n");
    ProgramResult run = Kazane({"-p", ".", "g.mal", "set.sfen"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(dir + "/set.sfen-2.kif"), ReadFileBytes(dir + "/g.kif"));
    EXPECT_EQ(ReadFileBytes(dir + "/g.kif"),
              "後手の持駒：角　歩　\r\n"
              "  ９ ８ ７ ６ ５ ４ ３ ２ １\r\n"
              "+---------------------------+\r\n"
              "| 玉v角v金 ・ ・ ・ ・v桂v香|一\r\n"
              "| ・ ・ ・v銀v玉 ・v金v銀 ・|二\r\n"
              "| ・ ・v桂 ・ ・ ・ ・v歩v歩|三\r\n"
              "| ・ 金 ・v歩 ・ ・ ・ ・ ・|四\r\n"
              "| ・v歩 歩 ・ ・ ・ ・ 歩 ・|五\r\n"
              "| ・ ・ ・ ・ 銀 ・ ・ ・ ・|六\r\n"
              "| 歩 ・ ・ 歩 歩 金 ・ ・ 歩|七\r\n"
              "| ・ 香 ・ ・ ・ ・ ・ ・ ・|八\r\n"
              "| 香 桂 銀 ・ ・ ・ ・ 桂 香|九\r\n"
              "+---------------------------+\r\n"
              "先手の持駒：飛二　歩七　\r\n"
              "後手番\r\n"
              "手数----指手---------消費時間--\r\n"
              "   1 ８二角打     ( 0:00/00:00:00)\r\n"
              "   2 詰み         ( 0:00/00:00:00)\r\n"
              "まで1手で詰み\r\n");
    std::filesystem::remove_all(dir);
}

// With -L above 1 there is one record, in the file's orientation, holding the shortest mate of
// the orientations: here, under -F, the mirrored board's first proof is the shorter.
TEST(HardSolve, RecordOfSeveralOrientationsIsInTheFilesOrientation) {
    std::string dir = MakeTempDirectory();
    Copy(SHORTER_MIRRORED, dir, "p.mal");
    for (const char* sub : {"one", "two", "four"})
        std::filesystem::create_directory(dir + "/" + sub);
    ProgramResult one = Kazane({"-F", "-p", "one", "p.mal"}, dir);
    ProgramResult two = Kazane({"-F", "-L", "2", "-p", "two", "p.mal"}, dir);
    ProgramResult four = Kazane({"-F", "-L", "4", "-p", "four", "p.mal"}, dir);
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(two.status, 0);
    ASSERT_EQ(four.status, 0);
    std::vector<Solved> solved = SolvedOrientations(two.out);
    ASSERT_EQ(solved.size(), 2u);
    EXPECT_LT(solved[1].length, solved[0].length) << "the case no longer shows the mapping";
    // Each orientation's line is printed mapped back, as its answer is.
    for (const Solved& s : SolvedOrientations(four.out)) {
        ASSERT_FALSE(s.moves.empty());
        EXPECT_EQ(s.moves[0], s.answer);
    }
    const std::string first = ReadFileBytes(dir + "/one/p.kif");
    const std::string mirrored = ReadFileBytes(dir + "/two/p.kif");
    // The same diagram, then the mirrored solve's moves on the file's board.
    const std::string heads = "手数----指手---------消費時間--\r\n";
    ASSERT_NE(first.find(heads), std::string::npos);
    ASSERT_NE(mirrored.find(heads), std::string::npos);
    EXPECT_EQ(mirrored.substr(0, mirrored.find(heads)), first.substr(0, first.find(heads)));
    EXPECT_NE(mirrored.find("まで" + std::to_string(solved[1].length) + "手で詰み\r\n"),
              std::string::npos);
    EXPECT_FALSE(ReadFileBytes(dir + "/four/p.kif").empty());
    std::map<std::string, std::string> rows;
    std::string skip;
    const std::vector<std::string> files = {dir + "/two/p.kif", dir + "/four/p.kif"};
    if (ReplayRecords(files, &rows, &skip)) {
        EXPECT_EQ(PliesAndEnd(rows[files[0]]), std::to_string(solved[1].length) + "\tmate");
        EXPECT_EQ(PliesAndEnd(rows[files[1]]).substr(PliesAndEnd(rows[files[1]]).find('\t')),
                  "\tmate");
    }
    std::filesystem::remove_all(dir);
}

// Problems of one name in different folders get records of their own, in those folders below
// the -p folder, which is made when missing. A record already there is left alone and named on
// standard error (the run goes on and ends with status 1) unless -f is given.
TEST(HardSolve, RecordsKeepTheirFoldersAndAreReplacedOnlyWithF) {
    std::string dir = MakeTempDirectory();
    std::filesystem::create_directories(dir + "/zukou");
    std::filesystem::create_directories(dir + "/musou");
    Copy(GOTE_MATE1, dir, "zukou/007.mal");
    Copy(MATE1_WITH_LONGER, dir, "musou/007.mal");
    const std::vector<std::string> problems = {"zukou/007.mal", "musou/007.mal"};
    const std::string zukou = dir + "/rec/new/zukou/007.kif",
                      musou = dir + "/rec/new/musou/007.kif";
    auto run = [&](const std::string& log, const std::vector<std::string>& more) {
        std::vector<std::string> args = {"-o", log, "-p", "rec/new"};
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), problems.begin(), problems.end());
        ProgramResult result = Kazane(args, dir);
        EXPECT_EQ(Lines(ReadFileBytes(dir + "/" + log)).size(), 2u) << log;
        return result;
    };
    ProgramResult first = run("first.log", {});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const std::string zukouRecord = ReadFileBytes(zukou), musouRecord = ReadFileBytes(musou);
    EXPECT_NE(zukouRecord.find("まで1手で詰み\r\n"), std::string::npos);
    EXPECT_NE(musouRecord.find("まで1手で詰み\r\n"), std::string::npos);
    EXPECT_NE(zukouRecord, musouRecord);

    WriteFileBytes(zukou, "old");
    ProgramResult again = run("again.log", {});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err,
              "rec/new/zukou/007.kif: record not written: a record of that name is there (-f "
              "replaces it)\n"
              "rec/new/musou/007.kif: record not written: a record of that name is there (-f "
              "replaces it)\n");
    EXPECT_EQ(ReadFileBytes(zukou), "old");
    EXPECT_EQ(ReadFileBytes(musou), musouRecord);

    ProgramResult replaced = run("replaced.log", {"-f"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.err, "");
    EXPECT_EQ(ReadFileBytes(zukou), zukouRecord);
    EXPECT_EQ(ReadFileBytes(musou), musouRecord);
    // Nothing but the records: no temporary file is left beside them.
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/rec"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 2u);
    std::filesystem::remove_all(dir);
}

// Workers writing one record side by side: each record appears whole, the first one written
// stays without -f, and with -f the last one written replaces it in one step.
TEST(HardSolve, RecordsOfWorkersAreWrittenWhole) {
    std::string dir = MakeTempDirectory();
    Copy(GOTE_MATE1, dir, "a.mal");
    ProgramResult one = Kazane({"-p", "one", "a.mal"}, dir);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string record = ReadFileBytes(dir + "/one/a.kif");
    ASSERT_FALSE(record.empty());
    const std::vector<std::string> same(8, "a.mal");
    std::vector<std::string> args = {"-j", "2", "-p", "many"};
    args.insert(args.end(), same.begin(), same.end());
    ProgramResult kept = Kazane(args, dir);
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(Lines(kept.err).size(), 7u) << kept.err;
    EXPECT_EQ(ReadFileBytes(dir + "/many/a.kif"), record);
    args.insert(args.begin(), "-f");
    ProgramResult replaced = Kazane(args, dir);
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(ReadFileBytes(dir + "/many/a.kif"), record);
    std::filesystem::remove_all(dir);
}

// A -p folder that cannot be made or written into refuses the run before anything is solved
// or the result log created.
TEST(HardSolve, UnusableRecordFolderRefusesTheRun) {
    std::string dir = MakeTempDirectory();
    Copy(GOTE_MATE1, dir, "a.mal");
    WriteFileBytes(dir + "/plain", "a file, no folder");
    std::filesystem::create_directory(dir + "/readonly");
    std::filesystem::permissions(
        dir + "/readonly", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const struct {
        std::string folder;
        std::string err;  // its start
    } cases[] = {
        {"plain", "kazane: -p plain: Not a directory\n"},
        {"plain/sub", "kazane: -p plain/sub: Not a directory\n"},
        {"/proc/self", "kazane: -p /proc/self: "},  // a folder no file can be made in
        {"readonly", "kazane: -p readonly: Permission denied\n"},
    };
    for (const auto& c : cases) {
        if (c.folder == "readonly" && geteuid() == 0) continue;  // root writes there all the same
        unlink((dir + "/r.log").c_str());
        ProgramResult run = Kazane({"-o", "r.log", "-p", c.folder, "a.mal"}, dir);
        EXPECT_EQ(run.status, 1) << c.folder;
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.folder;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.out.find("読込み"), std::string::npos) << c.folder;
        EXPECT_FALSE(std::filesystem::exists(dir + "/r.log")) << c.folder;
    }
    std::filesystem::remove_all(dir);
}

// A record that cannot be written (a full disk, here a file-size limit) is named on standard
// error, leaves nothing behind, and the run goes on to end with status 1.
TEST(HardSolve, RecordOnAFullDiskIsReportedAndTheRunGoesOn) {
    std::string dir = MakeTempDirectory();
    Copy(GOTE_MATE1, dir, "a.mal");
    Copy(MATE1_WITH_LONGER, dir, "b.mal");
    std::filesystem::create_directory(dir + "/rec");
    RunSettings full;
    full.standardOutput = "/dev/null";
    full.fileSizeLimit = 200;  // a record is longer
    ProgramResult run =
        RunProgram(KAZANE_PROGRAM, {"-D6", "-H", "16", "-p", "rec", "a.mal", "b.mal"}, dir, full);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "rec/a.kif: record not written: File too large\n"
              "rec/b.kif: record not written: File too large\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/rec"));
    std::filesystem::remove_all(dir);
}

// -V walks each proof and prints its size, at least one node of each kind per attacker move
// of the line; the walk is no part of the solving time.
TEST(HardSolve, VerifyPrintsTheSizeOfEachProof) {
    auto problems = FirstProblems({"ya5m_mate03", "ya5m_mate07", "gts"}, 2);
    ASSERT_EQ(problems.size(), 6u);
    std::string dir = MakeTempDirectory();
    std::vector<std::string> args = {"-V", "-L", "2"};
    for (const auto& p : problems) {
        args.push_back(p.set + "-" + p.id + ".mal");
        Copy(p.set + "/" + p.id + ".mal", dir, args.back());
    }
    ProgramResult run = Kazane(args, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<Solved> solved = SolvedOrientations(run.out);
    ASSERT_EQ(solved.size(), 2 * problems.size());
    for (const Solved& s : solved) {
        unsigned long long attacker = 0, defender = 0;
        double seconds = -1;
        ASSERT_EQ(
            sscanf(s.check.c_str(), "D6: 証明の検証 合格, 攻方 %llu 局面, 玉方 %llu 局面, %lfs",
                   &attacker, &defender, &seconds),
            3)
            << s.check;
        EXPECT_GE(attacker, unsigned((s.length + 1) / 2)) << s.check;
        EXPECT_GE(defender, unsigned((s.length + 1) / 2)) << s.check;
        EXPECT_GE(seconds, 0.0);
        EXPECT_GE(s.length, 1);
    }
    std::filesystem::remove_all(dir);
}

namespace {

// The solver needs position keys. The start-up test checks the keys of the first draw, so a
// test in the same process fills them from its own generator and leaves them as found.
struct OwnPieceKeys {
    bool filled = PieceKey[1][0x11] == 0;
    OwnPieceKeys() {
        uint64_t x = 0x2545F4914F6CDD1Dull;
        for (int code = 1; code <= 31 && filled; ++code)
            for (int sq = 0x11; sq <= 0x9A; ++sq) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                PieceKey[code][sq] = x;
            }
    }
    ~OwnPieceKeys() {
        if (filled)
            for (auto& row : PieceKey)
                for (auto& key : row) key = 0;
    }
};

CorpusLine Ya5mMate07First() {
    for (const CorpusEntry& e : LoadCorpusTsv())
        if (e.set == "ya5m_mate07") return ReadCorpusLine(e.sfen, e.solution);
    return CorpusLine();
}

}  // namespace

// The solver's own line passes the walk and the board comes back unchanged; one attacker move
// changed to a check that does not mate is caught by the walk, and a move that is no check at
// the root fails at once.
TEST(HardSolve, TamperedLinesAreCaught) {
    static MateSolver solver;
    ASSERT_TRUE(MateSolverReady(solver) || MateSolverResize(solver, 16));
    OwnPieceKeys keys;
    CorpusLine c = Ya5mMate07First();
    ASSERT_TRUE(c.ok) << c.error;
    static MateOutcome outcome;
    MateLimits limits;
    limits.shortest = false;
    limits.maxNodes = 200000;
    Board board = c.start;
    ASSERT_EQ(SolveMate(solver, board, c.attacker, limits, nullptr, nullptr, &outcome), TSUMI);
    const int length = outcome.length;
    ASSERT_GE(length, 5);
    ASSERT_TRUE(CheckMateLine(c.start, c.attacker, outcome.line, length, nullptr, 0));
    c.moves.assign(outcome.line, outcome.line + length);
    const uint64_t key = board.hashKey;
    ProofSize size;
    char why[PROOF_WHY_SIZE];
    ASSERT_TRUE(VerifyProof(solver, board, c.attacker, c.moves.data(), length, 0, &size, why, sizeof(why)))
        << why;
    EXPECT_GE(size.attackerNodes, unsigned(length + 1) / 2);
    EXPECT_GE(size.defenderNodes, unsigned(length + 1) / 2);
    EXPECT_EQ(board.hashKey, key);
    EXPECT_EQ(board.handS, c.start.handS);
    EXPECT_EQ(board.handG, c.start.handG);

    // The position before the third move, and a check there that does not mate.
    Board before = c.start;
    before.Move(c.attacker, c.moves[0]);
    before.Move(c.attacker ^ GOTE, c.moves[1]);
    Te checks[MAX_MOVES];
    const int count = before.MakeChecks_copy(c.attacker, checks);
    int changed = -1;
    for (int i = 0; i < count && changed < 0; ++i) {
        if (checks[i].SameMove(c.moves[2])) continue;
        before.Move(c.attacker, checks[i]);
        Board after = before;
        bool noMate = false;
        Te replies[MAX_MOVES];
        if (after.GenMoves(c.attacker ^ GOTE, replies) > 0) {
            // A reply proved to escape makes the check one that does not mate.
            const int n = after.GenMoves(c.attacker ^ GOTE, replies);
            for (int r = 0; r < n && !noMate; ++r) {
                after.Move(c.attacker ^ GOTE, replies[r]);
                noMate =
                    SolveMate(solver, after, c.attacker, limits, nullptr, nullptr, &outcome) == FUTSUMI;
                after.UndoMove(c.attacker ^ GOTE, replies[r]);
            }
        }
        before.UndoMove(c.attacker, checks[i]);
        if (noMate) changed = i;
    }
    ASSERT_GE(changed, 0) << "no check without mate before the third move";
    std::vector<Te> tampered = c.moves;
    tampered[2] = checks[changed];
    // The line may still replay to a mate along the defender's moves it names; the walk
    // follows every reply.
    board = c.start;
    EXPECT_FALSE(
        VerifyProof(solver, board, c.attacker, tampered.data(), length, 0, &size, why, sizeof(why)));
    EXPECT_NE(std::string(why).find("詰みと示せない"), std::string::npos) << why;
    EXPECT_EQ(board.hashKey, key);
    // The reason is cut to its buffer.
    char shortWhy[12];
    memset(shortWhy, 'x', sizeof(shortWhy));
    EXPECT_FALSE(VerifyProof(solver, board, c.attacker, tampered.data(), length, 0, &size, shortWhy, 8));
    EXPECT_EQ(strlen(shortWhy), 7u);
    EXPECT_EQ(shortWhy[8], 'x');

    // A root move that gives no check.
    Te moves[MAX_MOVES];
    const int legal = c.start.GenMoves(c.attacker, moves);
    const int rootChecks = c.start.MakeChecks_copy(c.attacker, checks);
    for (int i = 0; i < legal; ++i) {
        bool isCheck = false;
        for (int k = 0; k < rootChecks; ++k) isCheck = isCheck || checks[k].SameMove(moves[i]);
        if (isCheck) continue;
        tampered[0] = moves[i];
        board = c.start;
        EXPECT_FALSE(
            VerifyProof(solver, board, c.attacker, tampered.data(), length, 0, &size, why, sizeof(why)));
        EXPECT_NE(std::string(why).find("1手目"), std::string::npos) << why;
        EXPECT_NE(std::string(why).find("王手になる合法手でない"), std::string::npos) << why;
        break;
    }
}
