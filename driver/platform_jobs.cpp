#include "platform_jobs.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform.h"

namespace {

cpu_set_t ReadAffinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity cannot be read, the set holds processor 0 alone, so StartProcessorCount is
    // never 0.
    if (sched_getaffinity(0, sizeof(set), &set) != 0) CPU_SET(0, &set);
    return set;
}

// Taken during static initialisation, before the batch run pins the process to one processor.
const cpu_set_t startAffinity = ReadAffinity();

// The first number in the file, or -1 ("max" and unreadable files give -1).
long long ReadNumberFile(const char* path) {
    FILE* file = fopen(path, "r");
    if (file == nullptr) return -1;
    long long value = -1;
    if (fscanf(file, "%lld", &value) != 1) value = -1;
    fclose(file);
    return value;
}

// What the process's (version 2) control group may still take, or -1 without a limit.
long long CgroupRoomBytes() {
    FILE* file = fopen("/proc/self/cgroup", "r");
    if (file == nullptr) return -1;
    char line[512];
    char path[700] = "";
    while (fgets(line, sizeof(line), file) != nullptr)
        if (strncmp(line, "0::", 3) == 0) {
            // The newline would otherwise become part of the path. Skipping the three characters
            // "0::" turns "0::/a" into "/sys/fs/cgroup/a".
            line[strcspn(line, "\n")] = 0;
            snprintf(path, sizeof(path), "/sys/fs/cgroup%s", line + 3);
            break;
        }
    fclose(file);
    if (path[0] == 0) return -1;
    char name[760];
    snprintf(name, sizeof(name), "%s/memory.max", path);
    const long long limit = ReadNumberFile(name);
    if (limit < 0) return -1;
    snprintf(name, sizeof(name), "%s/memory.current", path);
    const long long used = ReadNumberFile(name);
    // Once a limit is known, unreadable usage or usage above it means no room, not no limit.
    return used < 0 || used > limit ? 0 : limit - used;
}

}  // namespace

int StartProcessorCount() {
    return CPU_COUNT(&startAffinity);
}

int StartProcessor(int n) {
    // Membership is tested first, so n drops only at processors in the set: with 2, 5 and 7, n = 1
    // passes 2 and returns 5. An n outside the set's count gives 0.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &startAffinity) && n-- == 0) return cpu;
    return 0;
}

bool EndWithParent(int parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died between the fork and the request left the worker to another process.
    return getppid() == parent;
}

bool PinToProcessor(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

bool PinToStartProcessors() {
    return sched_setaffinity(0, sizeof(startAffinity), &startAffinity) == 0;
}

void PopulatePages(void* start, unsigned long bytes) {
#ifdef MADV_POPULATE_WRITE
    madvise(start, bytes, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

long long AvailableMemoryBytes() {
    const long long system = MemAvailableBytes(), group = CgroupRoomBytes();
    if (system < 0) return group;
    // A group value of -1 means no limit, so it must not win as the smaller number.
    return group >= 0 && group < system ? group : system;
}
