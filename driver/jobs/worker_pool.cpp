#include "worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/output.h"
#include "base/processors.h"
#include "base/system.h"
#include "driver/options.h"
#include "repeated_trace.h"
#include "solver_tables.h"

namespace {

constexpr int MAX_WORKERS = 1024;
// Problems handed out but not yet written, per worker, and the bytes of the results waiting to
// be written: a long problem at the head (a hundred times the mean is common) must not hold up
// the other workers, and the results waiting behind it must stay within bounds.
constexpr int WINDOW_PER_WORKER = 256;
constexpr uint64_t WAITING_BYTES = uint64_t(64) << 20;
constexpr long MAX_WINDOW = 64L * WINDOW_PER_WORKER;
constexpr int EXIT_INTERRUPTED = 130;
// Problems a worker holds at once: the one it solves and the next, so that it never waits for
// the parent between two problems.
constexpr int WORKER_QUEUE = 2;

// What a worker sends back for one problem, followed by its console text, its standard-error
// text and its result-log lines, in that order.
struct ResultHeader {
    uint64_t outBytes, errBytes, logBytes;
    ProblemResult result;
};

struct Worker {
    pid_t pid;
    int socket;       // the parent's end: problems out, results in
    int captures[3];  // the worker's console, standard error and log text of its current problem
    long jobs[WORKER_QUEUE];  // the problems sent to it, the one it solves first
    int queued;
    bool gone;
};

struct Slot {
    bool done;
    bool died;  // the worker solving it ended without a result
    ResultHeader header;
    char* bytes;  // out, err and log text, one after the other
    char name[PROBLEM_NAME_SIZE];
};

struct Pool {
    PoolCalls calls;
    int workers;  // 0 when solving in this process
    int traces;   // results written that held the board core's one-time trace
    Worker worker[MAX_WORKERS];
    Slot* slots;
    long window;
    long submitted, written;
    uint64_t waitingBytes;  // of the results read and not yet written
    bool failing;           // a worker died: no more problems are handed out
};

Pool pool;
volatile sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
    interrupted = 1;
}

bool ReadFull(int fd, void* data, size_t bytes) {
    char* p = static_cast<char*>(data);
    while (bytes > 0) {
        ssize_t n = read(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= size_t(n);
    }
    return true;
}

bool WriteFull(int fd, const void* data, size_t bytes, int flags) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        ssize_t n = flags != 0 ? send(fd, p, bytes, flags) : write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= size_t(n);
    }
    return true;
}

uint64_t FileBytes(int fd) {
    off_t end = lseek(fd, 0, SEEK_END);
    return end < 0 ? 0 : uint64_t(end);
}

// Copies the first bytes of file fd to fd out (a socket when flags is not 0).
bool CopyFile(int fd, uint64_t bytes, int out, int flags) {
    static char buffer[1 << 16];
    for (uint64_t at = 0; at < bytes;) {
        size_t want = bytes - at < sizeof(buffer) ? size_t(bytes - at) : sizeof(buffer);
        ssize_t n = pread(fd, buffer, want, off_t(at));
        if (n <= 0) return false;
        if (!WriteFull(out, buffer, size_t(n), flags)) return false;
        at += uint64_t(n);
    }
    return true;
}

// A capture that cannot be written would pass on part of a problem's text as all of it: the
// worker says so on the parent's standard error and ends, which ends the run.
[[noreturn]] void CaptureFailed(int console, int index) {
    dprintf(console, "kazane: worker %d: writing its results failed: %s\n", index + 1,
            SystemErrorText(errno));
    _exit(1);
}

// A worker: solves the problems the parent sends until the parent closes its end.
[[noreturn]] void WorkerMain(int index, int socket, const int captures[3]) {
    // The other workers are the parent's: an exit here must not end them.
    pool.workers = 0;
    signal(SIGINT, SIG_IGN);  // the parent decides what an interrupt ends
    signal(SIGTERM, SIG_DFL);
    // -D6 on -T threads: that many processors for each worker.
    if (solverSelector == HARD_SOLVER_SELECTOR && threadCount > 1)
        PinToStartProcessorRange(index * threadCount, threadCount);
    else
        PinToProcessor(StartProcessor(index));
    PrepareSolverTables(solverSelector);
    if (!pool.calls.startWorker(pool.calls.context)) _exit(1);
    const int console = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(captures[0], STDOUT_FILENO);
    dup2(captures[1], STDERR_FILENO);
    if (resultLog != nullptr) {
        // The parent's log stream is left alone (its buffer was flushed before the fork).
        resultLog = fdopen(captures[2], "w");
        if (resultLog == nullptr) _exit(1);
    }
    Problem problem;
    while (ReadFull(socket, &problem, sizeof(problem))) {
        const ProblemResult result = pool.calls.solve(problem, pool.calls.context);
        if (fflush(stdout) != 0 || fflush(stderr) != 0 ||
            (resultLog != nullptr && fflush(resultLog) != 0))
            CaptureFailed(console, index);
        ResultHeader header = {FileBytes(captures[0]), FileBytes(captures[1]),
                               FileBytes(captures[2]), result};
        if (!WriteFull(socket, &header, sizeof(header), 0)) _exit(1);
        // Emptied once sent, so that what they hold if this worker dies is the text of the
        // problem it died on, and nothing the parent has written already.
        for (int i = 0; i < 3; ++i)
            if (!CopyFile(captures[i], (&header.outBytes)[i], socket, 0) ||
                ftruncate(captures[i], 0) != 0)
                _exit(1);
    }
    _exit(0);
}

void KillWorkers() {
    for (int i = 0; i < pool.workers; ++i) {
        Worker& w = pool.worker[i];
        if (w.pid > 0) kill(w.pid, SIGKILL);
    }
    for (int i = 0; i < pool.workers; ++i) {
        Worker& w = pool.worker[i];
        if (w.pid > 0) waitpid(w.pid, nullptr, 0);
        w.pid = 0;
    }
}

[[noreturn]] void EndRun(int status, const char* message, const char* name) {
    fflush(stdout);
    pool.calls.clearLine(pool.calls.context);
    if (message != nullptr) fprintf(stderr, message, name);
    KillWorkers();
    exit(status);
}

// A worker's console text is in the console's encoding already (a worker converts its own
// under -u), so it is passed on as it is.
void WriteBytes(const char* bytes, uint64_t size, FILE* stream) {
    WriteConsoleBytes(stream, bytes, size_t(size));
}

// An interrupt received by the parent ends the run, once what it is writing is written.
void EndIfInterrupted() {
    if (interrupted) EndRun(EXIT_INTERRUPTED, "kazane: interrupted%s\n", "");
}

}  // namespace

void StartWorkers(const PoolCalls& calls) {
    const int count = jobCount;
    pool.calls = calls;
    // The parent times nothing: it may run on any processor the process had, so that it is
    // not held up behind worker 0 or other work on the first one.
    PinToStartProcessors();
    pool.workers = count;
    pool.traces = 0;
    // Past 64 workers the window grows no further than a few problems each.
    pool.window = long(count) * WINDOW_PER_WORKER;
    if (pool.window > MAX_WINDOW) pool.window = MAX_WINDOW > count * 4L ? MAX_WINDOW : count * 4L;
    pool.slots = static_cast<Slot*>(calloc(size_t(pool.window), sizeof(Slot)));
    if (pool.slots == nullptr) {
        fprintf(stderr, "kazane: -j %d: no memory for the results\n", count);
        exit(1);
    }
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Whichever way the parent exits (a failed write of the console or the log among them), the
    // workers end with it.
    atexit(KillWorkers);
    for (int i = 0; i < count; ++i) {
        Worker& w = pool.worker[i];
        int ends[2];
        bool made = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
        for (int c = 0; c < 3 && made; ++c) {
            FILE* capture = tmpfile();
            made = capture != nullptr;
            // The stream stays open for the whole run; only its descriptor is used.
            if (made) w.captures[c] = fileno(capture);
            if (made) made = fcntl(w.captures[c], F_SETFL, O_APPEND) == 0;
        }
        if (!made) {
            fprintf(stderr, "kazane: -j %d: cannot set up worker %d: %s\n", count, i + 1,
                    strerror(errno));
            KillWorkers();
            exit(1);
        }
        fflush(nullptr);  // nothing buffered may be written twice
        const pid_t parent = getpid();
        pid_t pid = fork();
        if (pid < 0) {
            fprintf(stderr, "kazane: -j %d: cannot start worker %d: %s\n", count, i + 1,
                    strerror(errno));
            KillWorkers();
            exit(1);
        }
        if (pid == 0) {
            if (!EndWithParent(parent)) _exit(1);
            // Earlier workers' sockets are closed on exec only; close them here so that each
            // worker sees the end of its own problems when the parent closes its end.
            for (int k = 0; k < i; ++k) close(pool.worker[k].socket);
            close(ends[0]);
            WorkerMain(i, ends[1], w.captures);
        }
        close(ends[1]);
        w.pid = pid;
        w.socket = ends[0];
        w.queued = 0;
        w.gone = false;
    }
}

namespace {

// Writes the results that are due, in input order.
void WriteDueResults() {
    while (pool.written < pool.submitted) {
        Slot& slot = pool.slots[pool.written % pool.window];
        if (!slot.done) return;
        if (slot.died) {
            // What it printed before it ended, then the report; the log gets nothing of it.
            Worker* dead = nullptr;
            for (int i = 0; i < pool.workers; ++i)
                if (pool.worker[i].queued > 0 && pool.worker[i].jobs[0] == pool.written)
                    dead = &pool.worker[i];
            fflush(stdout);
            int status = 0;
            if (dead != nullptr) {
                CopyFile(dead->captures[0], FileBytes(dead->captures[0]), STDOUT_FILENO, 0);
                CopyFile(dead->captures[1], FileBytes(dead->captures[1]), STDERR_FILENO, 0);
                if (waitpid(dead->pid, &status, 0) == dead->pid) dead->pid = 0;
            }
            // A worker that ended the process itself (a position set-up cannot place) ends
            // the run as one process would, with its status; any other end is reported.
            if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
                EndRun(WEXITSTATUS(status), nullptr, nullptr);
            if (WIFSIGNALED(status))
                fprintf(stderr, "kazane: the worker solving %s ended by signal %d\n", slot.name,
                        WTERMSIG(status));
            else
                fprintf(stderr, "kazane: the worker solving %s ended without its result\n",
                        slot.name);
            EndRun(1, nullptr, nullptr);
        }
        // Written as one process writes them: a failed console or log write ends the run at once,
        // the log cut back to its last whole line.
        ResultHeader& h = slot.header;
        const uint64_t allBytes = h.outBytes + h.errBytes + h.logBytes;
        pool.waitingBytes -= allBytes;
        h.outBytes =
            DropRepeatedTrace(slot.bytes, h.outBytes, allBytes, &pool.traces, pool.workers);
        WriteBytes(slot.bytes, h.outBytes, stdout);
        if (h.errBytes > 0) {
            FlushOutput(stdout);
            pool.calls.clearLine(pool.calls.context);
            WriteBytes(slot.bytes + h.outBytes, h.errBytes, stderr);
        }
        if (resultLog != nullptr && h.logBytes > 0) {
            WriteOutput(resultLog, slot.bytes + h.outBytes + h.errBytes, size_t(h.logBytes));
            FlushOutput(resultLog);
        }
        free(slot.bytes);
        slot.bytes = nullptr;
        slot.done = false;
        ++pool.written;
        if (h.result.stop) EndRun(1, nullptr, nullptr);
        pool.calls.written(h.result, pool.calls.context);
    }
}

void ReadResult(Worker& w) {
    Slot& slot = pool.slots[w.jobs[0] % pool.window];
    ResultHeader& h = slot.header;
    bool ok = ReadFull(w.socket, &h, sizeof(h));
    if (ok) {
        const uint64_t size = h.outBytes + h.errBytes + h.logBytes;
        slot.bytes = static_cast<char*>(malloc(size_t(size) + 1));
        ok = slot.bytes != nullptr && ReadFull(w.socket, slot.bytes, size_t(size));
    }
    slot.done = true;
    if (ok) {
        pool.waitingBytes += h.outBytes + h.errBytes + h.logBytes;
        w.jobs[0] = w.jobs[1];
        --w.queued;
        return;
    }
    // The worker ended without its result: the run stops once the problems before it are
    // written. Its job numbers stay, to find its captured text.
    free(slot.bytes);
    slot.bytes = nullptr;
    for (int k = 0; k < w.queued; ++k) {
        pool.slots[w.jobs[k] % pool.window].done = true;
        pool.slots[w.jobs[k] % pool.window].died = true;
    }
    w.gone = true;
    pool.failing = true;
}

// Waits until at least one worker has sent a result (or ended), and reads it.
void CollectResults() {
    pollfd fds[MAX_WORKERS];
    int index[MAX_WORKERS];
    int n = 0;
    for (int i = 0; i < pool.workers; ++i)
        if (pool.worker[i].queued > 0 && !pool.worker[i].gone) {
            fds[n] = {pool.worker[i].socket, POLLIN, 0};
            index[n++] = i;
        }
    if (n == 0) return;
    for (;;) {
        EndIfInterrupted();
        int ready = poll(fds, nfds_t(n), -1);
        if (ready > 0) break;
        if (ready < 0 && errno != EINTR)
            EndRun(1, "kazane: waiting for the workers failed%s\n", "");
    }
    for (int k = 0; k < n; ++k)
        if (fds[k].revents != 0) ReadResult(pool.worker[index[k]]);
}

// The worker with the fewest problems in hand, if one has room for another.
Worker* IdleWorker() {
    Worker* best = nullptr;
    for (int i = 0; i < pool.workers; ++i) {
        Worker& w = pool.worker[i];
        if (!w.gone && w.queued < WORKER_QUEUE && (best == nullptr || w.queued < best->queued))
            best = &w;
    }
    return best;
}

}  // namespace

void SubmitProblem(const Problem& problem) {
    EndIfInterrupted();
    Worker* idle;
    while ((idle = IdleWorker()) == nullptr || pool.failing ||
           pool.submitted - pool.written >= pool.window || pool.waitingBytes > WAITING_BYTES) {
        CollectResults();
        WriteDueResults();
    }
    Slot& slot = pool.slots[pool.submitted % pool.window];
    slot.done = false;
    slot.died = false;
    memcpy(slot.name, problem.name, sizeof(slot.name));
    idle->jobs[idle->queued++] = pool.submitted++;
    if (!WriteFull(idle->socket, &problem, sizeof(problem), MSG_NOSIGNAL)) {
        for (int k = 0; k < idle->queued; ++k) {
            pool.slots[idle->jobs[k] % pool.window].done = true;
            pool.slots[idle->jobs[k] % pool.window].died = true;
        }
        idle->gone = true;
        pool.failing = true;
    }
}

// Workers are started only for a solver that solves: a selector that solves nothing stops at
// its first problem, as it does in one process.
bool WorkersWanted() {
    return jobCount > 1 && SolverTableBytes(solverSelector) > 0;
}

bool CheckJobCount() {
    if (!WorkersWanted()) return true;
    const unsigned long long tableBytes = SolverTableBytes(solverSelector);
    const long long available = AvailableMemoryBytes();
    const unsigned long long mib = 1 << 20, need = tableBytes * (unsigned long long)jobCount;
    if (available >= 0 && need > (unsigned long long)available) {
        fprintf(stderr,
                "kazane: -j %d needs %llu MiB for the solver tables (%d x %llu MiB), but only "
                "%lld MiB are available\n",
                jobCount, need / mib, jobCount, (tableBytes + mib - 1) / mib,
                available / (1 << 20));
        return false;
    }
    const int processors = StartProcessorCount();
    if (jobCount > processors) {
        fprintf(stderr, "kazane: -j %d: this process may use only %d processors\n", jobCount,
                processors);
        return false;
    }
    return true;
}

void FinishWorkers() {
    while (pool.workers > 0 && pool.written < pool.submitted) {
        CollectResults();
        WriteDueResults();
    }
    EndIfInterrupted();
    pool.calls.clearLine(pool.calls.context);
    for (int i = 0; i < pool.workers; ++i) close(pool.worker[i].socket);
    for (int i = 0; i < pool.workers; ++i) waitpid(pool.worker[i].pid, nullptr, 0);
    if (pool.workers > 0) {
        // What is left to print is short; an interrupt now ends it as in one process.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
    }
    pool.workers = 0;
    free(pool.slots);
    pool.slots = nullptr;
}
