// Feeds every kept fuzz seed to the fuzz entry, so the seeds stay crash-free in every build
// (and under the sanitizer build, checked as the fuzzer checks them).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "verdo_fuzz.h"

namespace fs = std::filesystem;

namespace {

// Sends stdout and stderr to /dev/null while alive: the checker prints for every seed.
class QuietOutput {
  public:
    QuietOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~QuietOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut_, 1);
        dup2(savedErr_, 2);
        close(savedOut_);
        close(savedErr_);
    }

  private:
    int savedOut_;
    int savedErr_;
};

TEST(FuzzCorpus, EverySeedRuns) {
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(VERDO_FUZZ_CORPUS)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        QuietOutput quiet;
        VerdoFuzzOne(bytes.data(), bytes.size());
        ++seeds;
    }
    EXPECT_GT(seeds, 10);
}

}  // namespace
