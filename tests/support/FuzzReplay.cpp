// The ordinary test run's half of a fuzz target: every input kept in the target's corpus folder
// (inputs that once found a fault, and seeds) goes through the same entry point libFuzzer calls,
// built with the normal compiler, so a fault that was fixed stays fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(FuzzCorpus, EveryKeptInputRunsCleanly) {
    namespace fs = std::filesystem;
    const fs::path folder = CREWFALL_FUZZ_CORPUS;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        std::ifstream in(input, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A fault aborts the process (sanitizers, or the target's own checks); the trace names the file.
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    }
}
