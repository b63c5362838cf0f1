// Replays every saved fuzz input of one target (seeds and earlier crashes) through its
// LLVMFuzzerTestOneInput, so that the normal test build checks them without clang or fuzzing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(FuzzReplay, EverySavedInputRunsCleanly) {
    const std::filesystem::path folder(ZEL_FUZZ_INPUTS);
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "no saved inputs in " << folder;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++count;
    }
    EXPECT_GT(count, 0u);
}
