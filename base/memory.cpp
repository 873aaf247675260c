/*
 * Estimates free memory from kernel text files and passes paging hints on to madvise.
 * AvailableMemoryBytes takes the smaller of two figures: MemAvailableBytes, read from
 * /proc/meminfo, and CgroupRoomBytes, which finds the process's control group and subtracts its
 * current use from its limit. Here -1 stands for no figure, so it has to be tested before amounts
 * are compared. Nothing is cached; each call reads the files again.
 */
#include "memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>

namespace {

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
            line[strcspn(line, "\n")] = 0;
            // The entry's path begins with a slash, so "0::/a/b" becomes /sys/fs/cgroup/a/b.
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
    // A group above its limit, or whose use cannot be read, gets 0 rather than -1, which
    // AvailableMemoryBytes would take as no limit.
    return used < 0 || used > limit ? 0 : limit - used;
}

}  // namespace

void AdviseHugePages(void* start, unsigned long bytes) {
#ifdef MADV_HUGEPAGE
    madvise(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

void PopulatePages(void* start, unsigned long bytes) {
#ifdef MADV_POPULATE_WRITE
    madvise(start, bytes, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

long long MemAvailableBytes() {
    FILE* file = fopen("/proc/meminfo", "r");
    if (file == nullptr) return -1;
    char line[256];
    long long kib = -1;
    while (fgets(line, sizeof(line), file) != nullptr)
        if (sscanf(line, "MemAvailable: %lld kB", &kib) == 1) break;
    fclose(file);
    return kib < 0 ? -1 : kib * 1024;
}

long long AvailableMemoryBytes() {
    const long long system = MemAvailableBytes(), group = CgroupRoomBytes();
    if (system < 0) return group;
    return group >= 0 && group < system ? group : system;
}
