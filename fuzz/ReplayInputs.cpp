// Replays every saved fuzz input of one target (seeds and earlier crashes) through its
// LLVMFuzzerTestOneInput, so that the normal test build checks them without clang or fuzzing.
// Compiled once and linked into every replay program: the program fuzz_replay_<name> replays
// the inputs saved under fuzz/inputs/<name>.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The saved inputs of the target this program replays, named after the program.
std::filesystem::path InputFolder() {
    const std::string prefix = "fuzz_replay_";
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename();
    if (program.rfind(prefix, 0) != 0) return {};
    return std::filesystem::path(ZEL_FUZZ_INPUTS) / program.substr(prefix.size());
}

} // namespace

TEST(FuzzReplay, EverySavedInputRunsCleanly) {
    const std::filesystem::path folder = InputFolder();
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
