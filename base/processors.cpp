/*
 * Translates between cpu_set_t and plain bit masks, and reads and sets affinity through the sched
 * calls. The StartProcessor functions answer from startAffinity, which stays const, so their
 * numbering holds after any pinning, while GetAffinityMasks asks the kernel anew and sees the
 * current pin.
 */
#include "processors.h"

#include <sched.h>
#include <unistd.h>

namespace {

constexpr int MASK_BITS = 8 * sizeof(unsigned long);

unsigned long MaskOfSet(const cpu_set_t& set) {
    unsigned long mask = 0;
    for (int cpu = 0; cpu < MASK_BITS && cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) mask |= 1UL << cpu;
    return mask;
}

cpu_set_t ReadAffinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Falling back to processor 0 keeps the set from being empty, so StartProcessorCount is at
    // least 1.
    if (sched_getaffinity(0, sizeof(set), &set) != 0) CPU_SET(0, &set);
    return set;
}

// Taken during static initialisation, before the batch run pins the process to one processor.
const cpu_set_t startAffinity = ReadAffinity();

}  // namespace

bool GetAffinityMasks(unsigned long* processMask, unsigned long* systemMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return false;
    *processMask = MaskOfSet(set);
    // With 4 online the mask is 0xF; a count of MASK_BITS or more is handled apart because
    // shifting by the full width is undefined.
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online < 1) return false;
    *systemMask = online >= MASK_BITS ? ~0UL : (1UL << online) - 1;
    return true;
}

bool SetAffinityMask(unsigned long mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < MASK_BITS; ++cpu)
        if (mask & (1UL << cpu)) CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

unsigned long FirstProcessorMask(unsigned long processMask) {
    return processMask == 0 ? 1UL : processMask & (~processMask + 1);
}

int StartProcessorCount() {
    return CPU_COUNT(&startAffinity);
}

int StartProcessor(int n) {
    // n drops only at members of the set: with start processors 2, 5 and 7, n = 1 gives 5.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &startAffinity) && n-- == 0) return cpu;
    return 0;
}

bool PinToProcessor(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

bool PinToStartProcessorRange(int first, int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = first; i < first + count; ++i) CPU_SET(StartProcessor(i), &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

bool PinToStartProcessors() {
    return sched_setaffinity(0, sizeof(startAffinity), &startAffinity) == 0;
}
