/*
 * Keeps a set of threads parked on a condition variable and lends them to one search after
 * another. RunOnHelpers publishes a task under the mutex, each helper copies it and searches
 * unlocked, and WaitForHelpers blocks until the last one has left its root. Every RunOnHelpers
 * needs its WaitForHelpers before the next task, since a new task resets the shared count and
 * roots are overwritten.
 */
#include "mate_threads.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

struct MateThreads {
    int helpers;
    std::thread thread[MATE_THREADS_MAX];
    MateSearch* search[MATE_THREADS_MAX];
    MateSearchRoot root[MATE_THREADS_MAX];
    MateTask task;
    std::mutex mutex;
    std::condition_variable wake;  // a new task, or the end
    std::condition_variable done;  // a helper finished its task
    uint64_t taskNumber;           // counts the tasks handed out
    int finished;                  // helpers done with the current task
    bool quit;
};

namespace {

void HelperMain(MateThreads* t, int index) {
    uint64_t seen = 0;
    for (;;) {
        std::unique_lock<std::mutex> lock(t->mutex);
        // Comparing numbers instead of waiting for a bare signal means a helper that reaches this
        // line after the notify still takes the task: its seen is 0, taskNumber already 1.
        t->wake.wait(lock, [&] { return t->quit || t->taskNumber != seen; });
        if (t->quit) return;
        seen = t->taskNumber;
        MateTask task = t->task;  // the position, copied while the solving thread waits
        lock.unlock();

        MateSearch& search = *t->search[index];
        MateSearchSetThread(search, index + 1, task.decided);
        MateSearchRoot root;
        RunMateSearch(search, *task.table, task.board, task.attacker, task.attackerToMove,
                      task.bound, task.limits, nullptr, nullptr, task.startClock, &root);
        // Relaxed order is enough because the flag only tells the others to stop; the root itself
        // is handed over under the mutex.
        if (root.result != 0) task.decided->store(true, std::memory_order_relaxed);

        lock.lock();
        t->root[index] = root;
        if (++t->finished == t->helpers) t->done.notify_one();
    }
}

}  // namespace

MateThreads* StartMateThreads(int helpers) {
    if (helpers < 1 || helpers >= MATE_THREADS_MAX) return nullptr;
    // The parentheses zero the plain members, so taskNumber matches each helper's first seen and
    // unused search slots are null.
    MateThreads* t = new (std::nothrow) MateThreads();
    if (t == nullptr) return nullptr;
    t->helpers = 0;
    for (int i = 0; i < helpers; ++i) {
        t->search[i] = NewMateSearch();
        if (t->search[i] == nullptr) {
            StopMateThreads(t);
            return nullptr;
        }
        t->thread[i] = std::thread(HelperMain, t, i);
        // Counts only started threads: if the third search cannot be had, helpers is 2 and
        // StopMateThreads joins just those two.
        ++t->helpers;
    }
    return t;
}

void StopMateThreads(MateThreads* t) {
    if (t == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(t->mutex);
        t->quit = true;
    }
    t->wake.notify_all();
    // Joining comes first, as a running helper still uses its search and the mutex.
    for (int i = 0; i < t->helpers; ++i) t->thread[i].join();
    for (int i = 0; i < MATE_THREADS_MAX; ++i) DeleteMateSearch(t->search[i]);
    delete t;
}

int MateHelperCount(const MateThreads* t) {
    return t == nullptr ? 0 : t->helpers;
}

void MateThreadsNewSolve(MateThreads* t) {
    if (t == nullptr) return;
    for (int i = 0; i < t->helpers; ++i) MateSearchNewSolve(*t->search[i]);
}

void RunOnHelpers(MateThreads* t, const MateTask& task) {
    {
        std::lock_guard<std::mutex> lock(t->mutex);
        t->task = task;
        t->finished = 0;
        ++t->taskNumber;
    }
    t->wake.notify_all();
}

void WaitForHelpers(MateThreads* t, MateSearchRoot* roots) {
    std::unique_lock<std::mutex> lock(t->mutex);
    t->done.wait(lock, [&] { return t->finished == t->helpers; });
    for (int i = 0; i < t->helpers; ++i) roots[i] = t->root[i];
}
