// kazane-usi driven over pipes with scripted sessions, as a GUI drives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mate_line.h"
#include "positions.h"
#include "usi_process.h"

namespace {

// Generous for sanitizer builds; the checks that matter take their own, tighter times.
constexpr int REPLY_MS = 5000;

// A mate in one with a single answer (the gold drop in front of the king, guarded by the pawn).
const char* const MATE_IN_ONE = "4k4/9/4P4/9/9/9/9/9/9 b G2r2b3g4s4n4l17p 1";
// No mate, but endless checks: the defender holds every other piece to interpose, and the king
// stands in the open. A search of it runs for hours.
const char* const ENDLESS = "9/9/9/9/4k4/9/9/9/9 b 2R2B4g4s4n4l18p 1";

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The engine's lines for a failure message: the last 40, one per line, long ones cut.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
        text += "\n    " + lines[i].substr(0, 300);
    return text;
}

// Whether a line holds the text; the lines searched are printed when it fails, the line found
// when it holds (for EXPECT_FALSE).
::testing::AssertionResult AnyContains(const std::vector<std::string>& lines,
                                       const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos)
            return ::testing::AssertionSuccess() << "\"" << text << "\" in: " << l;
    return ::testing::AssertionFailure() << "no line holds \"" << text << "\":" << Joined(lines);
}

// A session past the handshake, with a small table so that isready is quick.
class Session : public ::testing::Test {
  protected:
    UsiProcess engine{KAZANE_USI_PROGRAM};

    void SetUp() override {
        engine.Send("usi");
        std::string line;
        ASSERT_TRUE(engine.ReadUntil("usiok", REPLY_MS, &line))
            << "no usiok:" << Joined(engine.Transcript());
        engine.Send("setoption name USI_Hash value 16");
        Ready();
    }
    // Every line the engine wrote is one of the protocol's (the board core's console text
    // never reaches the GUI), and it ends without fault.
    void TearDown() override {
        // The end of the input ends the engine, cleanly: a crash or a sanitizer report shows.
        engine.CloseInput();
        EXPECT_EQ(engine.Wait(REPLY_MS), 0);
        engine.ReadFor(100);  // what is left in the pipe
        for (const std::string& line : engine.Transcript()) {
            bool usi = false;
            for (const char* word :
                 {"id ", "option ", "usiok", "readyok", "info ", "checkmate ", "bestmove "})
                usi |= StartsWith(line, word);
            EXPECT_TRUE(usi) << "not a USI line: " << line;
            for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "not ASCII: " << line;
        }
    }
    // isready answers readyok; the lines before it come back.
    std::vector<std::string> Ready() {
        engine.Send("isready");
        std::vector<std::string> before;
        std::string line;
        EXPECT_TRUE(engine.ReadUntil("readyok", REPLY_MS, &line, &before))
            << "no readyok:" << Joined(engine.Transcript());
        return before;
    }
    // The answer to a go command (its first word given), and the lines before it.
    std::string Answer(const char* first, std::vector<std::string>* before = nullptr,
                       int timeoutMs = REPLY_MS) {
        std::string line;
        EXPECT_TRUE(engine.ReadUntil(first, timeoutMs, &line, before))
            << "no " << first << ":" << Joined(engine.Transcript());
        return line;
    }
    std::string SolveMate(const std::string& sfen, int ms = 60000,
                          std::vector<std::string>* before = nullptr) {
        engine.Send("position sfen " + sfen);
        engine.Send("go mate " + std::to_string(ms));
        return Answer("checkmate", before, ms + REPLY_MS);
    }
};

}  // namespace

TEST(UsiHandshake, IdOptionsUsiokReadyokQuit) {
    UsiProcess engine(KAZANE_USI_PROGRAM);
    engine.Send("usi");
    std::vector<std::string> lines;
    std::string line;
    ASSERT_TRUE(engine.ReadUntil("usiok", REPLY_MS, &line, &lines)) << Joined(engine.Transcript());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(StartsWith(lines[0], "id name kazane-usi ")) << lines[0];
    EXPECT_TRUE(StartsWith(lines[1], "id author ")) << lines[1];
    EXPECT_TRUE(AnyContains(lines, "option name USI_Hash type spin default 256 min 1 max "));
    EXPECT_TRUE(AnyContains(lines, "option name ShortestMate type check default true"));
    EXPECT_TRUE(AnyContains(lines, "option name Threads type spin default 1 min 1 max 64"));
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_TRUE(StartsWith(lines[i], "option name ")) << lines[i];
    engine.Send("setoption name USI_Hash value 16");
    engine.Send("isready");
    ASSERT_TRUE(engine.ReadLine(&line, REPLY_MS)) << Joined(engine.Transcript());
    EXPECT_EQ(line, "readyok");
    engine.Send("usinewgame");
    engine.Send("gameover win");
    engine.Send("quit");
    const long sent = NowMs();
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
    EXPECT_LT(NowMs() - sent, 1000);
    EXPECT_FALSE(engine.ReadLine(&line, 100)) << line;
}

// The board core's one-time trace (knpos) is console text of the batch: it reaches neither the
// GUI nor the engine's standard error, whichever thread generates moves first, and the input
// thread reads moves while the search thread generates them.
TEST(UsiStreams, NoBoardTraceOnEitherStream) {
    char errorFile[] = "/tmp/kazane-usi-stderr-XXXXXX";
    const int fd = mkstemp(errorFile);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        UsiProcess engine(KAZANE_USI_PROGRAM, errorFile);
        std::string line;
        engine.Send("usi");
        engine.Send("setoption name USI_Hash value 16");
        engine.Send("isready");
        ASSERT_TRUE(engine.ReadUntil("readyok", REPLY_MS, &line)) << Joined(engine.Transcript());
        // The search thread generates the first moves, and has not been joined when the input
        // thread reads moves; then the input thread reads moves during a search.
        engine.Send(std::string("position sfen ") + MATE_IN_ONE);
        engine.Send("go mate 3000");
        EXPECT_TRUE(engine.ReadUntil("checkmate", REPLY_MS, &line)) << Joined(engine.Transcript());
        engine.Send("position startpos moves 7g7f 3c3d");
        engine.Send(std::string("position sfen ") + ENDLESS);
        engine.Send("go mate infinite");
        engine.ReadFor(200);
        engine.Send("position startpos moves 7g7f 3c3d");
        engine.Send("stop");
        EXPECT_TRUE(engine.ReadUntil("checkmate", REPLY_MS, &line)) << Joined(engine.Transcript());
        engine.Send("go btime 1000 wtime 1000 byoyomi 100");
        EXPECT_TRUE(engine.ReadUntil("bestmove", REPLY_MS, &line)) << Joined(engine.Transcript());
        engine.Send("quit");
        EXPECT_EQ(engine.Wait(REPLY_MS), 0);
        for (const std::string& l : engine.Transcript())
            EXPECT_EQ(l.find("knpos"), std::string::npos) << l;
    }
    std::ifstream error(errorFile);
    const std::string text((std::istreambuf_iterator<char>(error)), std::istreambuf_iterator<char>());
    unlink(errorFile);
    EXPECT_EQ(text.find("knpos"), std::string::npos) << "standard error:\n" << text;
}

TEST(UsiHandshake, EndOfInputEndsTheEngine) {
    UsiProcess engine(KAZANE_USI_PROGRAM);
    engine.Send("usi");
    engine.CloseInput();
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
}

TEST_F(Session, SetOptionChecksValues) {
    struct Case {
        const char* command;
        const char* message;  // part of the info string; null: accepted silently
    };
    const Case cases[] = {
        {"setoption name USI_Hash value 64", nullptr},
        {"setoption name USI_Hash value 0", "USI_Hash"},
        {"setoption name USI_Hash value 99999999", "USI_Hash"},
        {"setoption name USI_Hash value lots", "USI_Hash"},
        {"setoption name USI_Hash", "USI_Hash"},
        {"setoption name ShortestMate value false", nullptr},
        {"setoption name ShortestMate value true", nullptr},
        {"setoption name ShortestMate value yes", "ShortestMate"},
        {"setoption name MateTimeForGo value 0", nullptr},
        {"setoption name MateTimeForGo value -5", "MateTimeForGo"},
        {"setoption name USI_Ponder value false", nullptr},
        {"setoption name Threads value 2", nullptr},
        {"setoption name Threads value 0", "Threads"},
        {"setoption name Threads value 65", "Threads"},
        {"setoption name threads value 1", nullptr},
        {"setoption name NoSuchOption value 1", "NoSuchOption"},
        // Option names in any case, as GUIs may send them.
        {"setoption name usi_hash value 32", nullptr},
        {"setoption name USI_HASH value 0", "USI_Hash: '0'"},
        {"setoption name shortestmate value true", nullptr},
        {"setoption name MATETIMEFORGO value 500", nullptr},
        {"setoption name usi_ponder value false", nullptr},
        {"setoption USI_Hash 16", "expected name"},
    };
    for (const Case& c : cases) {
        engine.Send(c.command);
        const std::vector<std::string> before = Ready();
        if (c.message == nullptr) {
            EXPECT_TRUE(before.empty()) << c.command << " -> " << before.at(0);
        } else {
            ASSERT_EQ(before.size(), 1u) << c.command;
            EXPECT_TRUE(StartsWith(before[0], "info string ")) << before[0];
            EXPECT_NE(before[0].find(c.message), std::string::npos) << before[0];
        }
    }
}

// Bad input is told in an info string and the engine stays alive; a go on a position that
// could not be set up answers at once.
TEST_F(Session, MalformedInputIsToldAndSurvived) {
    struct Case {
        std::string command;
        std::string message;
    };
    const Case cases[] = {
        {"position sfen 4k4/9/9/9/9/9/9/9 b G 1", "rank 9 missing"},
        {"position startpos moves 7g7f 7g7f", "illegal move 7g7f at ply 2"},
        {"position sfen 4k4/4G4/9/9/9/9/9/9/9 b G 1", "the side not to move is in check"},
        {"position", "expected startpos or sfen"},
        {"frobnicate now", "unknown command frobnicate"},
        {"go mate soon", "go mate"},
        {"position startpos moves " + std::string(70000, 'x'), "longer than"},
        {"\xe7\x8e\x89", "unknown command ???"},
        // A NUL byte spoils its own line only: the isready after it is answered.
        {std::string("usi\0x", 5), "a line holding a NUL byte is ignored"},
        {std::string("isready\0", 8), "a line holding a NUL byte is ignored"},
        // Input quoted back is cut at 32 bytes.
        {std::string(40, 'z'), "unknown command " + std::string(32, 'z') + ".."},
    };
    for (const Case& c : cases) {
        engine.Send(c.command);
        const std::vector<std::string> before = Ready();
        EXPECT_TRUE(AnyContains(before, c.message)) << c.command.substr(0, 60);
        for (const std::string& l : before) {
            if (StartsWith(l, "checkmate")) continue;
            EXPECT_TRUE(StartsWith(l, "info string ")) << l;
        }
    }
    // The last position was refused: go answers without a search and claims nothing about
    // it, not even after a good position (a mate in one) before the bad one.
    for (const Case& refused :
         {Case{"position sfen 4k4/9/9/9/9/9/9/9 b G 1", "sfen: board: rank 9 missing"},
          Case{"position startpos moves 7g7f 7g7f", "position: illegal move 7g7f at ply 2"}}) {
        engine.Send(std::string("position sfen ") + MATE_IN_ONE);
        engine.Send(refused.command);
        engine.Send("go mate 1000");
        std::vector<std::string> before;
        EXPECT_EQ(Answer("checkmate", &before), "checkmate timeout") << refused.command;
        EXPECT_TRUE(AnyContains(before, "info string go: nothing searched: " + refused.message));
        engine.Send("go btime 1000 wtime 1000 byoyomi 1000");
        EXPECT_EQ(Answer("bestmove", &before), "bestmove resign") << refused.command;
    }
    engine.Send("");
    engine.Send("   ");
    EXPECT_EQ(Joined(Ready()), "");

    // The longest line read is 65536 bytes: one that long still counts, one byte more does not.
    std::string longest = "position startpos moves 7g7f";
    longest += std::string(65536 - longest.size(), ' ');
    engine.Send(longest);
    EXPECT_EQ(Joined(Ready()), "");
    engine.Send(longest + "x");
    EXPECT_TRUE(AnyContains(Ready(), "longer than 65536 bytes"));
    // A CR before the line end is no part of the line; one inside it is.
    engine.Send(longest + "\r");
    EXPECT_EQ(Joined(Ready()), "");
    engine.Send(longest + "\rx");
    EXPECT_TRUE(AnyContains(Ready(), "longer than 65536 bytes"));
}

// Positions that are no mate problem answer at once, with a reason.
TEST_F(Session, NoProblemPositionsAnswerAtOnce) {
    struct Case {
        const char* sfen;
        const char* message;
    };
    // Before any position command there is nothing to search, and nothing is claimed.
    engine.Send("go mate infinite");
    std::vector<std::string> first;
    EXPECT_EQ(Answer("checkmate", &first), "checkmate timeout");
    EXPECT_TRUE(AnyContains(first, "go: nothing searched: no position has been given"));

    const Case cases[] = {
        {"9/9/9/9/9/9/9/9/4K4 b G 1", "no king"},
    };
    for (const Case& c : cases) {
        engine.Send(std::string("position sfen ") + c.sfen);
        engine.Send("go mate infinite");
        std::vector<std::string> before;
        EXPECT_EQ(Answer("checkmate", &before), "checkmate nomate") << c.sfen;
        EXPECT_TRUE(AnyContains(before, c.message)) << c.sfen;
        engine.Send("go byoyomi 1000");
        EXPECT_EQ(Answer("bestmove"), "bestmove resign") << c.sfen;
    }
}

// `go infinite` (without mate) must not answer before stop, however soon the search ends.
TEST_F(Session, GoInfiniteWaitsForStop) {
    engine.Send("position sfen 4k4/9/9/9/9/9/9/9/4K4 b - 1");
    engine.Send("go infinite");
    for (const std::string& l : engine.ReadFor(300)) EXPECT_FALSE(StartsWith(l, "bestmove")) << l;
    engine.Send("stop");
    EXPECT_EQ(Answer("bestmove", nullptr, 1000), "bestmove resign");
    engine.Send("stop");  // nothing to stop: no second answer
    for (const std::string& l : Ready()) EXPECT_FALSE(StartsWith(l, "bestmove")) << l;
}

// stop and quit are heard during a search of hours.
TEST_F(Session, StopDuringInfiniteMateSearchAnswersWithinASecond) {
    engine.Send(std::string("position sfen ") + ENDLESS);
    engine.Send("go mate infinite");
    const std::vector<std::string> meanwhile = engine.ReadFor(2500);
    int infos = 0;
    for (const std::string& l : meanwhile) {
        EXPECT_FALSE(StartsWith(l, "checkmate")) << "the search was to last hours: " << l;
        if (!StartsWith(l, "info time ")) continue;
        ++infos;
        for (const char* field : {" nodes ", " nps ", " hashfull "})
            EXPECT_NE(l.find(field), std::string::npos) << l;
    }
    EXPECT_GE(infos, 2) << "info lines at least once a second";
    engine.Send("stop");
    const long sent = NowMs();
    std::string answer;
    ASSERT_TRUE(engine.ReadUntil("checkmate", 1000, &answer)) << "no answer within a second";
    EXPECT_EQ(answer, "checkmate timeout");
    EXPECT_LT(NowMs() - sent, 1000);
    EXPECT_EQ(Joined(Ready()), "");
}

TEST_F(Session, QuitDuringSearchEndsWithinASecond) {
    engine.Send(std::string("position sfen ") + ENDLESS);
    engine.Send("go mate infinite");
    engine.ReadFor(300);
    engine.Send("quit");
    const long sent = NowMs();
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
    EXPECT_LT(NowMs() - sent, 1000);
}

// The rest decide real problems.

TEST_F(Session, GoMateTimesOut) {
    engine.Send(std::string("position sfen ") + ENDLESS);
    const long sent = NowMs();
    engine.Send("go mate 500");
    EXPECT_EQ(Answer("checkmate", nullptr, 1500), "checkmate timeout");
    EXPECT_GE(NowMs() - sent, 450);
}

TEST_F(Session, NoMatePositions) {
    for (const char* sfen : {
             "4k4/9/9/9/9/9/9/9/4K4 b - 1",  // no check at all
             "4k4/9/9/9/9/9/9/9/9 b P 1",    // the pawn drop is taken
             "9/9/9/9/4k4/9/9/9/9 b G 1",    // one gold in the open
             "4k4/9/9/9/9/9/9/9/r3K4 b G 1",  // in check, and no move both evades and checks
             "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
         })
        EXPECT_EQ(SolveMate(sfen, 30000), "checkmate nomate") << sfen;
}

TEST_F(Session, PlainGoPlaysTheMatingMove) {
    engine.Send(std::string("position sfen ") + MATE_IN_ONE);
    engine.Send("go btime 60000 wtime 60000 byoyomi 10000");
    std::vector<std::string> before;
    EXPECT_EQ(Answer("bestmove", &before), "bestmove G*5b");
    // No shorter mate than one ply can exist: nothing is said about one.
    EXPECT_TRUE(AnyContains(before, "info string mate in 1 ply"));
    EXPECT_FALSE(AnyContains(before, "shorter"));
    EXPECT_FALSE(AnyContains(before, "plies"));
    engine.Send("position sfen 4k4/9/9/9/9/9/9/9/4K4 b - 1");
    engine.Send("go btime 60000 wtime 60000 byoyomi 10000");
    EXPECT_EQ(Answer("bestmove"), "bestmove resign");
}

// On several threads the answers are the same mates: the corpus's machine-made problems of the
// test data, in their listed lengths.
TEST_F(Session, ThreadsSolveTheSameMates) {
    engine.Send("setoption name Threads value 4");
    std::vector<CorpusEntry> corpus = LoadCorpusTsv();
    int checked = 0;
    for (const CorpusEntry& e : corpus) {
        if (!IsMachineMadeSet(e.set) || e.length < 9 || checked >= 12) continue;
        const std::string label = e.set + "/" + e.id;
        const std::string answer = SolveMate(e.sfen);
        ASSERT_TRUE(StartsWith(answer, "checkmate ")) << label;
        std::vector<std::string> line = SplitWords(answer.substr(10));
        std::string why;
        EXPECT_TRUE(LineMates(e.sfen, line, &why)) << label << ": " << why << " in " << answer;
        EXPECT_EQ(int(line.size()), e.length) << label << ": " << answer;
        ++checked;
    }
    EXPECT_EQ(checked, 12);
}

// Corpus problems as a GUI sends them: the answer replays to mate, in the listed number of
// plies on the sets whose listed lengths are machine-proven shortest. Per set the shortest, a
// middle and the longest problem; of the hand-made sets two that the solver proves in a few
// thousand nodes (their listed lengths follow the composers' conventions, and the shortest
// mate of a long classic may take longer than a test should).
TEST_F(Session, CorpusProblemsReplayToMate) {
    std::vector<CorpusEntry> corpus = LoadCorpusTsv();
    std::stable_sort(corpus.begin(), corpus.end(), [](const CorpusEntry& a, const CorpusEntry& b) {
        return a.set != b.set ? a.set < b.set : a.length < b.length;
    });
    std::vector<CorpusEntry> chosen;
    for (size_t first = 0; first < corpus.size();) {
        size_t end = first;
        while (end < corpus.size() && corpus[end].set == corpus[first].set) ++end;
        const size_t n = end - first;
        if (IsMachineMadeSet(corpus[first].set)) {
            for (size_t i : {size_t(0), n / 2, n - 1}) chosen.push_back(corpus[first + i]);
        } else {
            for (size_t i = first; i < end; ++i)
                if (corpus[i].id == "077" || corpus[i].id == "018") chosen.push_back(corpus[i]);
        }
        first = end;
    }
    for (const CorpusEntry& e : chosen) {
        const std::string label = e.set + "/" + e.id;
        const std::string answer = SolveMate(e.sfen);
        ASSERT_TRUE(StartsWith(answer, "checkmate ")) << label;
        std::vector<std::string> line = SplitWords(answer.substr(10));
        ASSERT_FALSE(line.empty() || line[0] == "nomate" || line[0] == "timeout")
            << label << ": " << answer;
        std::string why;
        EXPECT_TRUE(LineMates(e.sfen, line, &why)) << label << ": " << why << " in " << answer;
        if (IsMachineMadeSet(e.set)) {
            EXPECT_EQ(int(line.size()), e.length) << label << ": " << answer;
        }
    }
}

// The attacker to move in check: its first move gets out of check and gives check. A mate in
// one so, and the corpus problems that start so: every answer mates in the listed plies (the
// machine-made sets list the shortest), by the engine's board and by shogiops.
TEST_F(Session, AttackerInCheckIsSearched) {
    std::vector<CorpusEntry> cases = LoadCorpusTsv("attacker_in_check.tsv");
    ASSERT_EQ(cases.size(), 7u);
    CorpusEntry takesTheChecker;  // the gold takes the checking silver
    takesTheChecker.set = "mate in one", takesTheChecker.id = "2c2b";
    takesTheChecker.sfen = "8k/7s1/6KG1/9/9/9/9/9/9 b - 1", takesTheChecker.length = 1;
    cases.insert(cases.begin(), takesTheChecker);
    std::vector<std::pair<std::string, std::vector<std::string>>> lines;
    for (const CorpusEntry& e : cases) {
        const std::string label = e.set + "/" + e.id;
        const TestPosition start = PositionFromSfen(e.sfen);
        ASSERT_TRUE(start.ok) << label;
        EXPECT_TRUE(start.board.InCheck(start.side)) << label << ": the attacker is not in check";
        const std::string answer = SolveMate(e.sfen);
        ASSERT_TRUE(StartsWith(answer, "checkmate ")) << label << ": " << answer;
        const std::vector<std::string> line = SplitWords(answer.substr(10));
        std::string why;
        EXPECT_TRUE(LineMates(e.sfen, line, &why)) << label << ": " << why << " in " << answer;
        EXPECT_EQ(int(line.size()), e.length) << label << ": " << answer;
        lines.push_back({e.sfen, line});
    }
    std::string missing;
    const std::vector<std::string> verdicts = ShogiopsVerdicts(lines, &missing);
    if (verdicts.empty()) {
        printf("[ note     ] not replayed with shogiops: %s\n", missing.c_str());
        return;
    }
    ASSERT_EQ(verdicts.size(), lines.size()) << verdicts.back();
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(verdicts[i], "mate") << cases[i].set << "/" << cases[i].id;
}

// The words of an info line after `name` ("nodes", "pv"): one for a number, every one for pv.
std::vector<std::string> InfoField(const std::string& line, const std::string& name) {
    const std::vector<std::string> words = SplitWords(line);
    const auto at = std::find(words.begin(), words.end(), name);
    if (at == words.end() || at + 1 == words.end()) return {};
    return name == "pv" ? std::vector<std::string>(at + 1, words.end())
                        : std::vector<std::string>{*(at + 1)};
}

// The info lines of a go: the nodes are those of the whole go, so they only grow, though the
// solver runs one search after another; with a mate known, `score mate` and, when the line of
// that length is read, `pv` with it, replaying to mate in that many plies; the last info line
// carries the answer's line. Info lines come once a second: zukou 016 takes more than a second
// on a machine of today, in several searches, but how many lines come is the machine's (and a
// sanitizer build's is ten times slower: hence the long limit).
TEST_F(Session, InfoLinesGrowAndShowTheMatingLine) {
    int problems = 0;
    for (const CorpusEntry& e : LoadCorpusTsv()) {
        if (e.set != "zukou" || e.id != "016") continue;
        ++problems;
        const std::string label = e.set + "/" + e.id;
        std::vector<std::string> before;
        const std::string answer = SolveMate(e.sfen, 600000, &before);
        const std::vector<std::string> line = SplitWords(answer.substr(10));
        ASSERT_FALSE(line.empty() || line[0] == "nomate" || line[0] == "timeout")
            << label << ": " << answer;
        unsigned long long last = 0;
        std::string lastInfo = "(none)";
        for (const std::string& l : before) {
            if (!StartsWith(l, "info time ")) continue;
            const std::vector<std::string> nodes = InfoField(l, "nodes");
            ASSERT_EQ(nodes.size(), 1u) << l;
            EXPECT_GE(std::stoull(nodes[0]), last) << label << ": " << l << "\nafter " << lastInfo;
            last = std::stoull(nodes[0]);
            lastInfo = l;
            const std::vector<std::string> pv = InfoField(l, "pv");
            if (pv.empty()) continue;
            const std::vector<std::string> score = InfoField(l, "mate");
            ASSERT_EQ(score.size(), 1u) << l;
            EXPECT_EQ(std::to_string(pv.size()), score[0]) << l;
            std::string why;
            EXPECT_TRUE(LineMates(e.sfen, pv, &why)) << label << ": " << why << " in " << l;
        }
        EXPECT_NE(lastInfo.find(" score mate " + std::to_string(line.size()) + " pv " +
                                answer.substr(10)),
                  std::string::npos)
            << label << ": the last info line " << lastInfo << "\nbefore " << answer;
    }
    EXPECT_EQ(problems, 1);
}

// First-proof mode: a mate, not necessarily the shortest; the info line tells its length.
TEST_F(Session, FirstProofModeStillMates) {
    engine.Send("setoption name ShortestMate value false");
    const std::vector<CorpusEntry> corpus = LoadCorpusTsv();
    for (const CorpusEntry& e : corpus) {
        if (e.set != "ya5m_mate07") continue;
        std::vector<std::string> before;
        const std::string answer = SolveMate(e.sfen, 60000, &before);
        std::string why;
        const std::vector<std::string> line = SplitWords(answer.substr(10));
        EXPECT_TRUE(LineMates(e.sfen, line, &why)) << e.id << ": " << why;
        EXPECT_GE(int(line.size()), e.length) << e.id;
        EXPECT_TRUE(AnyContains(before, "score mate " + std::to_string(line.size()))) << e.id;
        break;
    }
}

// A script sends all its lines at once: each timed search is answered in turn, the last one
// too after the input has ended.
TEST_F(Session, ScriptedCommandsAreAnsweredInTurn) {
    engine.Send(std::string("position sfen ") + MATE_IN_ONE);
    engine.Send("go mate 3000");
    engine.Send("position sfen 4k4/9/9/9/9/9/9/9/4K4 b - 1");
    engine.Send("go mate 3000");
    engine.CloseInput();
    const std::string first = Answer("checkmate");
    const std::string second = Answer("checkmate", nullptr, 3000 + REPLY_MS);
    EXPECT_EQ(engine.Wait(REPLY_MS), 0);
    EXPECT_EQ(first, "checkmate G*5b");
    EXPECT_EQ(second, "checkmate nomate");
}
