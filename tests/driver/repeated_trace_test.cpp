// The board core's one-time trace in the console text that workers send back: kept once, where
// one process prints it, and cut from the results of the other workers.
#include "driver/jobs/repeated_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string TRACE = "knpos[1]=0x48, kind=0x8\nknpos[2]=0x51, kind=0x18\n";

// A result of console text out followed by its standard-error and log text rest, after the
// cut: the console text left, and what follows it.
struct Cut {
    std::string out, rest;
};
Cut Drop(const std::string& out, const std::string& rest, int* seen, int workers) {
    std::string bytes = out + rest;
    const uint64_t left = DropRepeatedTrace(&bytes[0], out.size(), bytes.size(), seen, workers);
    return {bytes.substr(0, left), bytes.substr(left, rest.size())};
}

}  // namespace

TEST(RepeatedTrace, KeptInTheFirstResultCutFromThoseOfTheOtherWorkers) {
    int seen = 0;
    const std::string head = "読込み成功！[a.mal]\n", tail = "思考時間：0.0001s\n";
    Cut first = Drop(head + TRACE + tail, "log\tline\n", &seen, 3);
    EXPECT_EQ(first.out, head + TRACE + tail);
    EXPECT_EQ(seen, 1);
    // A result without the trace is left alone.
    EXPECT_EQ(Drop(head + tail, "", &seen, 3).out, head + tail);
    // The second and third workers' traces go; the text after them moves up whole.
    for (int worker = 2; worker <= 3; ++worker) {
        Cut later = Drop(head + TRACE + tail, "err\n", &seen, 3);
        EXPECT_EQ(later.out, head + tail) << worker;
        EXPECT_EQ(later.rest, "err\n") << worker;
        EXPECT_EQ(seen, worker);
    }
    // Every worker has printed its own: what looks like the trace now is a problem's own text.
    EXPECT_EQ(Drop(TRACE, "", &seen, 3).out, TRACE);
}

TEST(RepeatedTrace, OnlyTheWholeTwoLinesAtALineStartCount) {
    for (const std::string& text :
         {std::string("knpos[1]=0x48, kind=0x8\n"),                       // one line alone
          std::string("x") + TRACE,                                        // not at a line start
          std::string("knpos[1]=0x, kind=0x8\nknpos[2]=0x51, kind=0x18\n"),  // no digits
          TRACE.substr(0, TRACE.size() - 1)}) {                            // cut short
        int seen = 1;
        EXPECT_EQ(Drop(text, "", &seen, 2).out, text) << text;
        EXPECT_EQ(seen, 1) << text;
    }
}
