// Runs the verdo program on each case under the golden directory and compares its stdout,
// stderr (as bytes) and exit status with the expected files there.
//
// A case directory holds the inputs (answers.txt, log.txt), optionally "args" (one argument per
// line; default "answers.txt log.txt") and expected_stdout, expected_stderr, expected_status.
// The inputs are copied to a fresh directory where verdo runs, so paths in messages are short.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> CaseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(VERDO_GOLDEN_DIR)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Arguments(const fs::path& dir) {
    if (!fs::exists(dir / "args")) return {"answers.txt", "log.txt"};
    std::vector<std::string> args;
    std::istringstream lines(ReadBytes(dir / "args"));
    for (std::string arg; std::getline(lines, arg);) args.push_back(arg);
    return args;
}

class GoldenTest : public testing::TestWithParam<std::string> {};

TEST_P(GoldenTest, OutputAndStatusMatch) {
    const fs::path source = fs::path(VERDO_GOLDEN_DIR) / GetParam();
    std::string pattern = (fs::temp_directory_path() / "verdo_golden_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path work = pattern;
    for (const char* input : {"answers.txt", "log.txt"}) {
        if (fs::exists(source / input)) fs::copy_file(source / input, work / input);
    }

    std::string command = "cd '" + work.string() + "' && '" VERDO_BIN "'";
    for (const std::string& arg : Arguments(source)) command += " '" + arg + "'";
    command += " >stdout 2>stderr";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << command;

    EXPECT_EQ(ReadBytes(work / "stdout"), ReadBytes(source / "expected_stdout"));
    EXPECT_EQ(ReadBytes(work / "stderr"), ReadBytes(source / "expected_stderr"));
    EXPECT_EQ(WEXITSTATUS(raw), std::atoi(ReadBytes(source / "expected_status").c_str()));
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenTest, testing::ValuesIn(CaseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
