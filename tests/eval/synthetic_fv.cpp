/*
 * Computes each weight from its file index alone, so the file writer, the in-memory refill and the
 * tests' expected values agree without a stored table. The first request sends the weights through
 * LoadFv twice, from a truncated and then a completed file, and records what was seen. Later
 * requests return that record and refill the arrays only after they were zeroed.
 */
#include "synthetic_fv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "eval/fv.h"

namespace {

constexpr uint64_t TOTAL_WEIGHTS = uint64_t(KPP_WEIGHT_COUNT) + uint64_t(KKP_WEIGHT_COUNT);
constexpr uint64_t FILE_BYTES = TOTAL_WEIGHTS * 2;

bool fileLoaded = false;
// True while the arrays hold the synthetic weights; UseZeroWeights clears it, which makes the next
// UseSyntheticWeights refill them.
bool synthetic = false;
FvLoadRecord record;

void FillInMemory() {
    for (long i = 0; i < KPP_WEIGHT_COUNT; ++i) KppWeights[i] = SyntheticWeight(uint64_t(i));
    for (long i = 0; i < KKP_WEIGHT_COUNT; ++i)
        KkpWeights[i] = SyntheticWeight(uint64_t(KPP_WEIGHT_COUNT) + uint64_t(i));
}

// Little-endian bytes whatever the host, as the file format says.
bool WriteFile(const char* name) {
    FILE* out = fopen(name, "wb");
    if (out == nullptr) return false;
    // The even size lets a weight's two bytes always fit in the same chunk.
    std::vector<unsigned char> chunk(1 << 21);
    for (uint64_t index = 0; index < TOTAL_WEIGHTS;) {
        size_t bytes = 0;
        for (; bytes < chunk.size() && index < TOTAL_WEIGHTS; ++index) {
            const uint16_t w = uint16_t(SyntheticWeight(index));
            chunk[bytes++] = uint8_t(w & 0xFF);
            chunk[bytes++] = uint8_t(w >> 8);
        }
        if (fwrite(chunk.data(), 1, bytes, out) != bytes) {
            fclose(out);
            return false;
        }
    }
    // Buffered data may fail to reach the disk only at close, so that result counts too.
    return fclose(out) == 0;
}

std::string LoadCaptured() {
    testing::internal::CaptureStdout();
    LoadFv();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

void LoadThroughFile() {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "kazane_eval_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary directory";
        return;
    }
    fs::current_path(pattern);
    if (!WriteFile("fv.bin")) {
        ADD_FAILURE() << "could not write fv.bin";
    } else {
        // Short by the high byte of the very last weight.
        fs::resize_file("fv.bin", FILE_BYTES - 1);
        // Starting from zero shows that a zero last weight was left by the short load and is no
        // leftover.
        UseZeroWeights();
        record.shortOutput = LoadCaptured();
        record.shortKkpBeforeLast = KkpWeights[KKP_WEIGHT_COUNT - 2];
        record.shortKkpLast = KkpWeights[KKP_WEIGHT_COUNT - 1];

        FILE* tail = fopen("fv.bin", "ab");
        // Low bytes come first, so the missing final byte is the high one; appending it restores
        // FILE_BYTES.
        const unsigned char last = uint8_t(uint16_t(SyntheticWeight(TOTAL_WEIGHTS - 1)) >> 8);
        if (tail == nullptr || fwrite(&last, 1, 1, tail) != 1 || fclose(tail) != 0) {
            ADD_FAILURE() << "could not complete fv.bin";
        }
        record.fullOutput = LoadCaptured();
        synthetic = true;
    }
    std::error_code ignored;
    fs::remove("fv.bin", ignored);
    // The working directory is process-wide, so it is restored before the temporary one is
    // removed.
    fs::current_path(previous);
    fs::remove(pattern, ignored);
    fileLoaded = true;
}

}  // namespace

int16_t SyntheticWeight(uint64_t index) {
    // Unsigned arithmetic wraps modulo 2^64, giving the same weights everywhere. Without the added
    // constant, index 0 would yield weight 0.
    uint64_t z = index * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return int16_t(uint16_t(z >> 48));
}

const FvLoadRecord& UseSyntheticWeights() {
    if (!fileLoaded) LoadThroughFile();
    // Also covers a file that could not be written: the tests still get the weights, but the
    // record stays empty.
    if (!synthetic) {
        FillInMemory();
        synthetic = true;
    }
    return record;
}

void UseZeroWeights() {
    memset(KppWeights, 0, sizeof(KppWeights));
    memset(KkpWeights, 0, sizeof(KkpWeights));
    synthetic = false;
}
