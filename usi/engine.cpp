#include "engine.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/clock.h"
#include "board/usi_move.h"
#include "mate/line_check.h"
#include "mate/mate.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"
#include "mate/mate_threads.h"
#include "position.h"

namespace {

// ---------------------------------------------------------------------------
// The texts of the program, in one place
// ---------------------------------------------------------------------------

const char* const ID_NAME = "id name kazane-usi 0.1";
const char* const ID_AUTHOR = "id author the kazane developers";

constexpr long HASH_DEFAULT = 256;
constexpr long HASH_MAX = 65536;  // MiB
constexpr long GO_MATE_TIME_DEFAULT = 1000;
constexpr long GO_MATE_TIME_MAX = 600000;  // ms

// ---------------------------------------------------------------------------
// Output: whole lines, flushed, from either thread
// ---------------------------------------------------------------------------

// The protocol stream; both threads write to it, a line at a time under the lock.
struct Channel {
    FILE* output = nullptr;
    std::mutex lock;
};

void Send(Channel& channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Send(Channel& channel, const char* format, ...) {
    std::lock_guard<std::mutex> hold(channel.lock);
    va_list args;
    va_start(args, format);
    vfprintf(channel.output, format, args);
    va_end(args);
    fputc('\n', channel.output);
    fflush(channel.output);
}

// A piece of the input quoted back: at most 32 bytes, anything but printable ASCII as '?', so
// the engine's own lines stay ASCII.
struct Quoted {
    char text[36];
};
Quoted Quote(const char* p, size_t length) {
    Quoted q;
    size_t n = 0;
    for (; n < length && n < 32; ++n) q.text[n] = p[n] >= 0x20 && p[n] < 0x7F ? p[n] : '?';
    if (n < length) {
        q.text[n++] = '.';
        q.text[n++] = '.';
    }
    q.text[n] = '\0';
    return q;
}

// ---------------------------------------------------------------------------
// Words of a command line
// ---------------------------------------------------------------------------

struct Word {
    const char* p;
    size_t length;
};

Word NextWord(const char** cursor) {
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t') ++p;
    Word w{p, 0};
    while (p[w.length] != '\0' && p[w.length] != ' ' && p[w.length] != '\t') ++w.length;
    *cursor = p + w.length;
    return w;
}

bool Is(Word w, const char* text) {
    return w.length == strlen(text) && memcmp(w.p, text, w.length) == 0;
}

// Option names are matched without regard to case, as GUIs and other engines do.
bool IsName(Word w, const char* name) {
    if (w.length != strlen(name)) return false;
    for (size_t i = 0; i < w.length; ++i) {
        const char a = w.p[i] >= 'A' && w.p[i] <= 'Z' ? char(w.p[i] - 'A' + 'a') : w.p[i];
        const char b = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
        if (a != b) return false;
    }
    return true;
}

// A whole word as a non-negative number of at most 12 digits, or false.
bool WordNumber(Word w, long* value) {
    if (w.length == 0 || w.length > 12) return false;
    long v = 0;
    for (size_t i = 0; i < w.length; ++i) {
        if (w.p[i] < '0' || w.p[i] > '9') return false;
        v = v * 10 + (w.p[i] - '0');
    }
    *value = v;
    return true;
}

// ---------------------------------------------------------------------------
// State of the session (main thread, except where marked)
// ---------------------------------------------------------------------------

struct Options {
    long hashMebibytes = HASH_DEFAULT;
    long threads = 1;
    bool shortest = true;
    long goMateTime = GO_MATE_TIME_DEFAULT;
};

// One search at a time. The job and its outcome belong to the search thread while `running`.
enum class SearchKind { kMate, kGame };
struct SearchJob {
    Board board;  // the solver's: moved about during the search
    Board start;  // the same position, left alone, for checking lines
    int side;
    SearchKind kind;
    MateLimits limits;
    int lastMateLength;  // in the last info line, so a new length is told once
};

// Room for the words of an info line before its moves (at most 126 bytes: five numbers of up
// to 20 digits and their names), and for a line with its moves.
constexpr size_t INFO_HEAD_MAX = 160;
constexpr size_t LINE_TEXT_MAX = INFO_HEAD_MAX + MATE_LINE_MAX * USI_MOVE_SIZE + 1;

// Everything one session of the engine keeps, from the first command to `quit`: UsiMain owns
// it and hands it to each command, and to the search thread while one runs.
struct Session {
    Channel channel;

    Options options;
    size_t tableMebibytes = 0;  // the table in use, 0 while none
    long tableAsked = 0;        // the USI_Hash it was made for
    long threadsAsked = 1;      // the Threads its solver runs on

    UsiPosition position;
    bool positionValid = false;
    char positionError[USI_ERROR_MAX] = "no position has been given";

    SearchJob job;
    MateSolver solver;  // its table of USI_Hash MiB, kept from go to go
    MateOutcome outcome;
    std::atomic<bool> stopFlag{false};
    std::atomic<bool> running{false};
    std::thread searcher;
    char searchText[LINE_TEXT_MAX];  // search thread: the info or checkmate line being written

    // `go infinite` and `go ponder` must not answer before `stop` (or `ponderhit`): the answer
    // waits here. Written by the search thread before it ends, read after it is joined.
    bool holdAnswer = false;
    bool answerPending = false;
    char answer[32];

    // The command line being read: USI_LINE_MAX bytes, one more to tell a longer line, and the
    // NUL.
    char line[USI_LINE_MAX + 2];
};

void Answer(Session& s, const char* text) {
    if (s.holdAnswer) {
        snprintf(s.answer, sizeof(s.answer), "%s", text);
        s.answerPending = true;
    } else {
        Send(s.channel, "%s", text);
    }
}

const char* Plies(int plies) {
    return plies == 1 ? "ply" : "plies";
}

// Appends the line's moves in USI text to text[*n], each after a blank: at most MATE_LINE_MAX,
// USI_MOVE_SIZE bytes each with its blank.
void AppendMoves(char* text, size_t* n, const Te* line, int length) {
    for (int i = 0; i < length && i < MATE_LINE_MAX; ++i) {
        char move[USI_MOVE_SIZE];
        if (!TeToUsi(line[i], move, sizeof(move))) snprintf(move, sizeof(move), "?");
        const size_t size = strlen(move);
        text[(*n)++] = ' ';
        memcpy(text + *n, move, size);
        *n += size;
    }
    text[*n] = '\0';
}

// Search thread: an info line, with `score mate` once a mate is known and `pv` with its line
// when that is given (pvLength > 0), as GUIs show them.
void SendInfo(Session& s, uint64_t nodes, long elapsedMs, int hashfull, int mateLength,
              const Te* pv, int pvLength) {
    char* text = s.searchText;
    const unsigned long long nps =
        elapsedMs > 0 ? (unsigned long long)(nodes * 1000 / uint64_t(elapsedMs)) : 0;
    char head[INFO_HEAD_MAX];
    if (mateLength > 0)
        snprintf(head, sizeof(head), "info time %ld nodes %llu nps %llu hashfull %d score mate %d",
                 elapsedMs, (unsigned long long)nodes, nps, hashfull, mateLength);
    else
        snprintf(head, sizeof(head), "info time %ld nodes %llu nps %llu hashfull %d", elapsedMs,
                 (unsigned long long)nodes, nps, hashfull);
    size_t n = strlen(head);
    memcpy(text, head, n);
    if (pvLength > 0) {
        memcpy(text + n, " pv", 3);
        n += 3;
    }
    AppendMoves(text, &n, pv, pvLength);
    Send(s.channel, "%s", text);
}

// Search thread: `checkmate` and the line in USI moves, at most MATE_LINE_MAX of them.
void SendLine(Session& s, const Te* line, int length) {
    char* text = s.searchText;
    size_t n = 9;
    memcpy(text, "checkmate", n);
    AppendMoves(text, &n, line, length);
    Send(s.channel, "%s", text);
}

// Search thread: the solver's report, about once a second. The line read so far goes with it
// when it is the known mate's and holds: a GUI shows it as the engine's best line.
void OnProgress(const MateProgress& progress, void* context) {
    Session& s = *static_cast<Session*>(context);
    SearchJob& job = s.job;
    const bool pv =
        progress.mateLength > 0 && progress.lineLength == progress.mateLength &&
        CheckMateLine(job.start, job.side, progress.line, progress.lineLength, nullptr, 0);
    SendInfo(s, progress.nodes, progress.elapsedMs, progress.hashfullPermille,
             progress.mateLength, progress.line, pv ? progress.lineLength : 0);
    if (progress.mateLength > 0 && progress.mateLength != job.lastMateLength) {
        job.lastMateLength = progress.mateLength;
        Send(s.channel, "info string mate in %d %s found%s", progress.mateLength,
             Plies(progress.mateLength),
             job.limits.shortest && progress.mateLength > 1 ? ", searching for a shorter one" : "");
    }
}

// Search thread: the solve and its answer line.
void SearchMain(Session* session) {
    Session& s = *session;
    const SearchJob& job = s.job;
    MateOutcome& outcome = s.outcome;
    SolveMate(s.solver, s.job.board, job.side, job.limits, OnProgress, &s, &outcome);
    bool mate = outcome.result == TSUMI && outcome.length > 0;
    const int length = outcome.length < MATE_LINE_MAX ? outcome.length : MATE_LINE_MAX;
    // A GUI shows the line as it comes: one that does not hold is never sent.
    if (mate) {
        const int fails = MateLineFault(job.start, job.side, outcome.line, length, nullptr, 0);
        if (fails != 0) {
            Send(s.channel, "info string the solver's mating line fails at ply %d of %d; not sent",
                 fails, length);
            mate = false;
        }
    }
    SendInfo(s, outcome.nodes, outcome.elapsedMs, outcome.hashfullPermille, mate ? length : 0,
             outcome.line, mate ? length : 0);
    // Nothing is said of shorter mates where none can exist.
    if (mate && length == 1)
        Send(s.channel, "info string mate in 1 ply");
    else if (mate)
        Send(s.channel, "info string mate in %d plies%s", length,
             outcome.provenShortest ? ", the shortest" : ", no shorter one proven absent");
    else if (outcome.result == FUTSUMI)
        Send(s.channel, "info string no mate");
    else
        Send(s.channel, "info string undecided after %ld ms", outcome.elapsedMs);

    if (job.kind == SearchKind::kMate) {
        // A mate search never holds its answer.
        if (mate)
            SendLine(s, outcome.line, length);
        else
            Send(s.channel, "%s",
                 outcome.result == FUTSUMI ? "checkmate nomate" : "checkmate timeout");
    } else if (mate) {
        char move[USI_MOVE_SIZE];
        if (!TeToUsi(outcome.line[0], move, sizeof(move))) snprintf(move, sizeof(move), "?");
        char text[32];
        snprintf(text, sizeof(text), "bestmove %s", move);
        Answer(s, text);
    } else {
        Answer(s, "bestmove resign");
    }
    // Once in 255 solves the table is wiped: after the answer, not inside a go's time.
    s.solver.table.Tidy();
    s.running.store(false);
}

// Ends the search at once (if any) and waits for its thread; `quiet` drops a held answer.
void StopSearch(Session& s, bool quiet) {
    s.stopFlag.store(true);
    if (s.searcher.joinable()) s.searcher.join();
    if (s.answerPending && !quiet) Send(s.channel, "%s", s.answer);
    s.answerPending = false;
    s.holdAnswer = false;
}

// The solver on the requested Threads, started with the table. Where they cannot be had it
// solves on one, and says so.
bool EnsureThreads(Session& s) {
    if (s.threadsAsked == s.options.threads) return true;
    s.threadsAsked = s.options.threads;
    if (MateSolverSetThreads(s.solver, int(s.options.threads))) return true;
    Send(s.channel, "info string Threads: %ld threads cannot be had; searching on one",
         s.options.threads);
    return true;
}

// The table of the requested size, made at isready or at the first go. When that much memory
// cannot be had, smaller sizes are tried so that the engine can still solve.
bool EnsureTable(Session& s) {
    if (s.tableMebibytes > 0 && s.tableAsked == s.options.hashMebibytes) return EnsureThreads(s);
    s.tableAsked = s.options.hashMebibytes;
    s.threadsAsked = 1;  // a new table is one thread's until told otherwise
    size_t mebibytes = size_t(s.options.hashMebibytes);
    for (; mebibytes >= 1; mebibytes /= 2) {
        if (MateSolverResize(s.solver, mebibytes)) break;
    }
    s.tableMebibytes = mebibytes;
    if (mebibytes == 0) {
        Send(s.channel, "info string USI_Hash: %ld MiB cannot be had, nor 1 MiB",
             s.options.hashMebibytes);
        return false;
    }
    if (mebibytes != size_t(s.options.hashMebibytes))
        Send(s.channel, "info string USI_Hash: %ld MiB cannot be had; using %zu MiB",
             s.options.hashMebibytes, mebibytes);
    return EnsureThreads(s);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

void CommandUsi(Session& s) {
    Send(s.channel, "%s", ID_NAME);
    Send(s.channel, "%s", ID_AUTHOR);
    Send(s.channel, "option name USI_Hash type spin default %ld min 1 max %ld", HASH_DEFAULT,
         HASH_MAX);
    Send(s.channel, "option name Threads type spin default 1 min 1 max %d", MATE_THREADS_MAX);
    Send(s.channel, "option name ShortestMate type check default true");
    Send(s.channel, "option name MateTimeForGo type spin default %ld min 0 max %ld",
         GO_MATE_TIME_DEFAULT, GO_MATE_TIME_MAX);
    Send(s.channel, "usiok");
}

bool ReadCheck(Word value, bool* out) {
    if (Is(value, "true")) {
        *out = true;
        return true;
    }
    if (Is(value, "false")) {
        *out = false;
        return true;
    }
    return false;
}

void CommandSetOption(Session& s, const char* rest) {
    Word w = NextWord(&rest);
    if (!Is(w, "name")) {
        Send(s.channel, "info string setoption: expected name");
        return;
    }
    const Word name = NextWord(&rest);
    Word value{rest, 0};
    w = NextWord(&rest);
    if (Is(w, "value")) value = NextWord(&rest);
    const Quoted quotedName = Quote(name.p, name.length);
    const Quoted quotedValue = Quote(value.p, value.length);
    if (s.running.load()) {
        Send(s.channel, "info string setoption %s: not while searching", quotedName.text);
        return;
    }
    long number;
    bool flag;
    if (IsName(name, "USI_Hash")) {
        if (!WordNumber(value, &number) || number < 1 || number > HASH_MAX) {
            Send(s.channel, "info string USI_Hash: '%s' is not a number of MiB from 1 to %ld",
                 quotedValue.text, HASH_MAX);
            return;
        }
        s.options.hashMebibytes = number;
    } else if (IsName(name, "Threads")) {
        if (!WordNumber(value, &number) || number < 1 || number > MATE_THREADS_MAX) {
            Send(s.channel, "info string Threads: '%s' is not a number of threads from 1 to %d",
                 quotedValue.text, MATE_THREADS_MAX);
            return;
        }
        s.options.threads = number;
    } else if (IsName(name, "ShortestMate")) {
        if (!ReadCheck(value, &flag)) {
            Send(s.channel, "info string ShortestMate: '%s' is not true or false",
                 quotedValue.text);
            return;
        }
        s.options.shortest = flag;
    } else if (IsName(name, "MateTimeForGo")) {
        if (!WordNumber(value, &number) || number > GO_MATE_TIME_MAX) {
            Send(s.channel, "info string MateTimeForGo: '%s' is not a number of ms from 0 to %ld",
                 quotedValue.text, GO_MATE_TIME_MAX);
            return;
        }
        s.options.goMateTime = number;
    } else if (IsName(name, "USI_Ponder")) {
        // Sent by GUIs whatever the engine offers; this engine never ponders.
        if (!ReadCheck(value, &flag))
            Send(s.channel, "info string USI_Ponder: '%s' is not true or false",
                 quotedValue.text);
    } else {
        Send(s.channel, "info string setoption: no option named '%s'", quotedName.text);
    }
}

void CommandPosition(Session& s, const char* rest) {
    char error[USI_ERROR_MAX];
    s.positionValid = ParsePositionCommand(rest, &s.position, error);
    if (!s.positionValid) {
        memcpy(s.positionError, error, sizeof(error));
        Send(s.channel, "info string %s", error);
    }
}

// Why a position that was read cannot be searched, or null.
const char* Unsearchable(const UsiPosition& position) {
    // A side to move that is in check is searched too: its first move must get out of check
    // and give check, which the solver's move generation sees to.
    if (position.board.KingSquare(position.side ^ GOTE) == 0)
        return "the side not to move has no king to mate";
    return nullptr;
}

// A search with a deadline ends by itself: a script that sends its commands at once (a GUI
// waits for the answer) gets each of them answered in turn. Waits for such a search to end.
void WaitForTimedSearch(Session& s) {
    if (s.running.load() && s.job.limits.deadline > 0 && s.searcher.joinable()) s.searcher.join();
}

void CommandGo(Session& s, const char* rest) {
    WaitForTimedSearch(s);
    if (s.running.load()) {
        Send(s.channel, "info string go: a search is running; stop it first");
        return;
    }
    StopSearch(s, true);  // joins the thread of the last search, which has ended

    bool mate = false, infinite = false, ponder = false;
    long mateTime = -1, movetime = 0, byoyomi = 0, sideTime[2] = {0, 0};
    for (Word w = NextWord(&rest); w.length > 0; w = NextWord(&rest)) {
        long number;
        if (Is(w, "mate")) {
            mate = true;
            Word t = NextWord(&rest);
            if (Is(t, "infinite") || t.length == 0) {
                mateTime = -1;
            } else if (WordNumber(t, &number)) {
                mateTime = number;
            } else {
                const Quoted q = Quote(t.p, t.length);
                Send(s.channel, "info string go mate: '%s' is neither a time in ms nor infinite",
                     q.text);
                Send(s.channel, "checkmate timeout");
                return;
            }
        } else if (Is(w, "infinite")) {
            infinite = true;
        } else if (Is(w, "ponder")) {
            ponder = true;
        } else if (Is(w, "btime") || Is(w, "wtime") || Is(w, "byoyomi") || Is(w, "movetime") ||
                   Is(w, "binc") || Is(w, "winc")) {
            const Word t = NextWord(&rest);
            if (!WordNumber(t, &number)) continue;
            if (Is(w, "btime")) sideTime[0] = number;
            if (Is(w, "wtime")) sideTime[1] = number;
            if (Is(w, "byoyomi")) byoyomi = number;
            if (Is(w, "movetime")) movetime = number;
        }
    }

    s.holdAnswer = !mate && (infinite || ponder);
    // A position that did not load is not searched, and nothing is claimed about it: `nomate`
    // would show in a GUI as a proof. `timeout` says only that no answer was found.
    if (!s.positionValid) {
        Send(s.channel, "info string go: nothing searched: %s", s.positionError);
        Answer(s, mate ? "checkmate timeout" : "bestmove resign");
        return;
    }
    const char* why = Unsearchable(s.position);
    if (why != nullptr) {
        Send(s.channel, "info string %s", why);
        Answer(s, mate ? "checkmate nomate" : "bestmove resign");
        return;
    }
    if (!EnsureTable(s)) {
        Answer(s, mate ? "checkmate timeout" : "bestmove resign");
        return;
    }

    long budget = -1;  // ms, -1: none
    if (mate) {
        budget = mateTime;
    } else if (!infinite && !ponder) {
        budget = s.options.goMateTime;
        if (movetime > 0 && movetime < budget) budget = movetime;
        if (byoyomi > 0 && byoyomi < budget) budget = byoyomi;
        const long own = sideTime[s.position.side == SENTE ? 0 : 1];
        if (byoyomi == 0 && movetime == 0 && own > 0 && own / 10 < budget) budget = own / 10;
    }

    SearchJob& job = s.job;
    job.board = s.position.board;
    job.start = s.position.board;
    job.side = s.position.side;
    job.kind = mate ? SearchKind::kMate : SearchKind::kGame;
    job.lastMateLength = 0;
    job.limits = MateLimits();
    if (budget >= 0) {
        const long deadline = MilliClock() + budget;
        job.limits.deadline = deadline > 0 ? deadline : 1;
    }
    job.limits.stop = &s.stopFlag;
    // In a game any proven mate wins; only a mate problem asks for the shortest.
    job.limits.shortest = mate && s.options.shortest;
    s.stopFlag.store(false);
    s.running.store(true);
    s.searcher = std::thread(SearchMain, &s);
}

enum class LineRead { kLine, kEnd, kTooLong, kNulByte };

// Reads one line, its line end cut, into line[]. A line too long for it, or one holding a NUL
// byte (which would end the text early), is read to its end and given back as such: either
// way the next line is the next command.
LineRead ReadLine(FILE* in, char (&line)[USI_LINE_MAX + 2]) {
    size_t n = 0;
    bool any = false, nul = false, over = false;
    int c;
    while ((c = getc(in)) != EOF && c != '\n') {
        any = true;
        nul |= c == '\0';
        if (n < sizeof(line) - 1)
            line[n++] = char(c);
        else
            over = true;
    }
    // The end of the input, or a read error: either way no more commands come.
    if (!any && c == EOF) return LineRead::kEnd;
    while (n > 0 && line[n - 1] == '\r') --n;
    line[n] = '\0';
    if (over || n > size_t(USI_LINE_MAX)) return LineRead::kTooLong;
    return nul ? LineRead::kNulByte : LineRead::kLine;
}

// The session's commands until `quit` or the end of the input.
int RunSession(Session& s, FILE* in) {
    for (LineRead read; (read = ReadLine(in, s.line)) != LineRead::kEnd;) {
        if (read == LineRead::kTooLong) {
            Send(s.channel, "info string a line longer than %d bytes is ignored", USI_LINE_MAX);
            continue;
        }
        if (read == LineRead::kNulByte) {
            Send(s.channel, "info string a line holding a NUL byte is ignored");
            continue;
        }
        const char* rest = s.line;
        const Word command = NextWord(&rest);
        if (command.length == 0) continue;
        if (Is(command, "usi")) {
            CommandUsi(s);
        } else if (Is(command, "isready")) {
            if (!s.running.load()) EnsureTable(s);
            Send(s.channel, "readyok");
        } else if (Is(command, "setoption")) {
            CommandSetOption(s, rest);
        } else if (Is(command, "usinewgame")) {
            // Each go starts a new generation of the table: a new game needs nothing more.
        } else if (Is(command, "position")) {
            CommandPosition(s, rest);
        } else if (Is(command, "go")) {
            CommandGo(s, rest);
        } else if (Is(command, "stop") || Is(command, "ponderhit")) {
            StopSearch(s, false);
        } else if (Is(command, "gameover")) {
            StopSearch(s, true);
        } else if (Is(command, "quit")) {
            StopSearch(s, true);
            return 0;
        } else {
            const Quoted q = Quote(command.p, command.length);
            Send(s.channel, "info string unknown command %s", q.text);
        }
    }
    // The input has ended: a search with a deadline may still answer; one without is stopped,
    // for no stop can come any more.
    WaitForTimedSearch(s);
    StopSearch(s, true);
    return 0;
}

}  // namespace

int UsiMain(FILE* in, FILE* out) {
    // The board core's one-time trace is console text for the batch: no place on either
    // stream of a GUI's engine.
    SkipMoveGenTrace();
    FillPieceKey();
    Session session;  // about 100 KB, most of it the command line
    session.channel.output = out;
    return RunSession(session, in);
}
