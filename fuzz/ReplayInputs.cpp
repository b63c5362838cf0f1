// Replays every saved fuzz input of one target (seeds and earlier crashes) through its
// LLVMFuzzerTestOneInput, so that the normal test build checks them without clang or fuzzing.
// Compiled once and linked into every replay program: the program fuzz_replay_<name> replays
// the inputs saved under fuzz/inputs/<name>. Each input runs alone, as a saved crash is
// reproduced: in a child of this process forked before any input ran, so that nothing one input
// leaves behind reaches another and the answer is the same whatever order the folder lists them
// in; the child's temporary folder must be empty once it has exited. A process that already runs
// other threads cannot be forked safely; its inputs run one after the other in the order of their
// names, and the test says so.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The saved inputs of `folder`, in the order of their paths.
std::vector<std::filesystem::path> SavedInputs(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

void Replay(const std::filesystem::path& input) {
    std::ifstream in(input, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

bool OnlyThread() {
    std::size_t threads = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    return threads == 1;
}

// How a child that replayed one input ended: "" when it returned, exited through the process's
// normal exit (so that what a target keeps for the run is let go as after a fuzzing run) and left
// nothing in its own temporary folder ($TMPDIR) behind.
std::string ReplayAlone(const std::filesystem::path& input) {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-replay-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return "could not make a temporary folder";
    const std::filesystem::path temporary = pattern;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("TMPDIR", temporary.c_str(), 1);
        Replay(input);
        std::exit(0);
    }
    std::string end;
    int status = 0;
    if (child < 0)
        end = "could not fork";
    else if (::waitpid(child, &status, 0) != child)
        end = "could not wait for its replay";
    else if (WIFSIGNALED(status))
        end = "signal " + std::to_string(WTERMSIG(status));
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        end = "exit status " + std::to_string(WEXITSTATUS(status));
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(temporary))
        left += " " + entry.path().filename().string();
    if (end.empty() && !left.empty()) end = "left behind in its temporary folder:" + left;
    std::error_code ignored;
    std::filesystem::remove_all(temporary, ignored);
    return end;
}

} // namespace

TEST(FuzzReplay, EverySavedInputRunsCleanlyAlone) {
    const std::filesystem::path folder = InputFolder();
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "no saved inputs in " << folder;
    const std::vector<std::filesystem::path> inputs = SavedInputs(folder);
    EXPECT_GT(inputs.size(), 0u);
    if (!OnlyThread()) {
        std::printf("other threads run: the inputs are replayed one after the other\n");
        for (const std::filesystem::path& input : inputs) {
            SCOPED_TRACE(input.string());
            Replay(input);
        }
        return;
    }
    for (const std::filesystem::path& input : inputs)
        EXPECT_EQ(ReplayAlone(input), "") << input.string();
}
