// The solvers' budgets from -s: every value the option can hold gives the budget it says, held
// at the largest the solver's counter takes rather than wrapped.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "driver/batch/budget.h"
#include "run_program.h"

TEST(Budget, NodesAndMillisecondsForEverySecondsValue) {
    const struct {
        int seconds;
        int nodes;
        unsigned long milliseconds;
    } cases[] = {
        {1, 150000, 1000},
        {10, 1500000, 10000},
        {14316, 2147400000, 14316000},     // the last budget below INT_MAX
        {14317, INT_MAX, 14317000},        // 2,147,550,000 would wrap negative
        {28634, INT_MAX, 28634000},        // would wrap to a small positive budget
        {2147483, INT_MAX, 2147483000UL},  // the last time budget an int could hold
        {2147484, INT_MAX, 2147484000UL},
        {4294968, INT_MAX, 4294968000UL},     // 32 bits would wrap to 704 ms
        {INT_MAX, INT_MAX, 2147483647000UL},  // what -s 99999999999 sets
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NodeBudget(c.seconds), c.nodes) << c.seconds;
        EXPECT_EQ(TimeBudgetMilliseconds(c.seconds), c.milliseconds) << c.seconds;
    }
}

TEST(Budget, LargeSecondsStillSolveAMateInOne) {
    std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/m1.mal",
                   ReadFileBytes(std::string(KAZANE_TEST_DATA) + "/corpus/nshogi_mate01/0001.mal"));
    for (const char* seconds : {"14317", "99999999999"}) {
        const std::string log = std::string("r") + seconds + ".log";
        ProgramResult run = RunProgram(KAZANE_PROGRAM, {"-s", seconds, "-o", log, "m1.mal"}, dir);
        EXPECT_EQ(run.status, 0) << seconds;
        // The budget of 2147483647 nodes less the few the mate took.
        EXPECT_NE(run.out.find("Rest nodes=21474836"), std::string::npos) << seconds;
        const std::string line = ReadFileBytes(dir + "/" + log);
        EXPECT_EQ(line.substr(0, 7), "m1.mal\t") << seconds;
        EXPECT_EQ(line.find("不明"), std::string::npos) << line;
        EXPECT_EQ(line.find("不詰み"), std::string::npos) << line;
    }
}
