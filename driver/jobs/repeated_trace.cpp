/*
 * Walks a result's console text line by line for the one-time trace and cuts it out when an
 * earlier result already held it. Both trace lines must be complete and adjacent, the first at the
 * start of a line. The caller keeps the count across results, so calls must follow input order.
 */
#include "repeated_trace.h"

#include <cstring>

namespace {

// The length of the trace line "knpos[<digit>]=0x<hex>, kind=0x<hex>\n" at p, or 0.
size_t TraceLineLength(const char* p, const char* end, char digit) {
    const char* at = p;
    const auto take = [&](const char* text) {
        const size_t n = strlen(text);
        // The length is tested first so that the compare never reads past end.
        if (size_t(end - at) < n || memcmp(at, text, n) != 0) return false;
        at += n;
        return true;
    };
    const auto hex = [&]() {
        const char* start = at;
        while (at < end && ((*at >= '0' && *at <= '9') || (*at >= 'A' && *at <= 'F'))) ++at;
        return at > start;
    };
    const char head[] = {'k', 'n', 'p', 'o', 's', '[', digit, ']', '=', '0', 'x', 0};
    if (take(head) && hex() && take(", kind=0x") && hex() && take("\n")) return size_t(at - p);
    return 0;
}

}  // namespace

uint64_t DropRepeatedTrace(char* bytes, uint64_t outBytes, uint64_t allBytes, int* seen,
                           int workers) {
    if (*seen >= workers) return outBytes;  // every worker has printed its own
    const char* end = bytes + outBytes;
    for (char* line = bytes; line < end;) {
        const size_t first = TraceLineLength(line, end, '1');
        const size_t second = first > 0 ? TraceLineLength(line + first, end, '2') : 0;
        if (second > 0) {
            if ((*seen)++ == 0) return outBytes;
            // The error and log text slide down too, since WriteDueResults looks for them right
            // after the shortened console text. With outBytes 100, allBytes 130 and a 60-byte
            // trace at offset 0, 70 bytes move and 40 is returned.
            memmove(line, line + first + second,
                    size_t(bytes + allBytes - (line + first + second)));
            return outBytes - first - second;
        }
        char* next = static_cast<char*>(memchr(line, '\n', size_t(end - line)));
        if (next == nullptr) break;
        line = next + 1;
    }
    return outBytes;
}
