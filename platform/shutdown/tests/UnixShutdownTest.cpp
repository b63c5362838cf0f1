// The shutdown program below the platform root, a recorder standing in for it: the arguments of a
// restart and a power-off, the grace period rounded up to minutes, a message that reaches it as
// one argument whatever it holds, the program's clean start (no signal state, no descriptor of the
// caller's), and a missing program.
#include "platform/shutdown/UnixShutdown.h"

#include "testing/Fixtures.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;

class UnixShutdownTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root.Path() + "/usr/sbin");
        // One argument a line, then the line its input gave (none: /dev/null).
        root.WriteFile("usr/sbin/shutdown",
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                           Record() + "\"\nread line && echo \"input: $line\" >> \"" + Record() +
                           "\"\nexit 3\n");
        std::filesystem::permissions(root.Path() + "/usr/sbin/shutdown",
                                     std::filesystem::perms::owner_all);
    }
    std::string Record() const { return root.Child("recorded"); }
    V Recorded() const {
        V lines;
        std::string text = Testing::ReadWholeFile(Record());
        for (std::size_t at = 0; (at = text.find('\n')) != std::string::npos;) {
            lines.push_back(text.substr(0, at));
            text.erase(0, at + 1);
        }
        return lines;
    }

    Testing::TemporaryFolder root;
    Testing::ScopedEnvironment environment{"ZEL_PLATFORM_ROOT", root.Path()};
};

TEST_F(UnixShutdownTest, TheRecorderGetsTheArgumentsByVector) {
    EXPECT_EQ(UnixPlatform::ShutdownProgram(), root.Path() + "/usr/sbin/shutdown");
    struct Case {
        bool restart;
        std::uint32_t grace;
        std::string message;
        V arguments;
    };
    const std::vector<Case> cases = {
        {true,
         60,
         "Tarnel Restart from ActionID 42",
         {"-r", "+1", "Tarnel Restart from ActionID 42"}},
        {false, 120, "Tarnel Shutdown", {"-P", "+2", "Tarnel Shutdown"}},
        {true, 61, "m", {"-r", "+2", "m"}},
        {true, 0, "now", {"-r", "+0", "now"}},
        {true, 4294967295u, "far", {"-r", "+71582789", "far"}},
        {false,
         60,
         "\"quoted\"; touch injected $(touch injected) `id` *",
         {"-P", "+1", "\"quoted\"; touch injected $(touch injected) `id` *"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.message);
        EXPECT_EQ(UnixPlatform::ShutdownArguments(item.restart, item.grace, item.message),
                  item.arguments);
        EXPECT_EQ(UnixPlatform::Shutdown(item.restart, item.grace, item.message), 3)
            << "the program's exit code";
        EXPECT_EQ(Recorded(), item.arguments) << "no input reached it";
        EXPECT_FALSE(std::filesystem::exists("injected"));
        EXPECT_FALSE(std::filesystem::exists(root.Child("injected")));
    }
}

// The program starts with no signal ignored or blocked and none of the caller's descriptors,
// whatever the agent ignores (SIGXFSZ), blocks or holds open without close-on-exec.
TEST_F(UnixShutdownTest, TheProgramInheritsNoSignalStateAndNoDescriptor) {
    root.WriteFile("usr/sbin/shutdown",
                   "#!/bin/sh\nexec grep -E '^Sig(Blk|Ign):' /proc/self/status > \"" + Record() +
                       "\"\n");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::dup2(ends[0], 700), 700);
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    EXPECT_EQ(UnixPlatform::Shutdown(true, 60, "x"), 0);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::sigaction(SIGXFSZ, &before, nullptr);
    const V lines = Recorded();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "SigBlk:\t0000000000000000");
    ASSERT_TRUE(lines[1].starts_with("SigIgn:\t")) << lines[1];
    // The C library's own two signals (32 and 33), which posix_spawn leaves ignored for the new
    // image's C library to take up, aside.
    const unsigned long long ignored = std::stoull(lines[1].substr(8), nullptr, 16);
    EXPECT_EQ(ignored & ~0x180000000ULL, 0u) << lines[1];

    root.WriteFile("usr/sbin/shutdown",
                   "#!/bin/sh\nexec ls /proc/self/fd > \"" + Record() + "\"\n");
    EXPECT_EQ(UnixPlatform::Shutdown(true, 60, "x"), 0);
    for (const int descriptor : {ends[0], ends[1], 700})
        ::close(descriptor);
    EXPECT_EQ(Recorded(), (V{"0", "1", "2", "3"}));
}

TEST_F(UnixShutdownTest, AMissingOrBrokenProgramIsAFailure) {
    std::filesystem::remove(root.Path() + "/usr/sbin/shutdown");
    EXPECT_EQ(UnixPlatform::Shutdown(true, 60, "x"), -1);
    root.WriteFile("usr/sbin/shutdown", "#!/bin/sh\nkill -9 $$\n");
    std::filesystem::permissions(root.Path() + "/usr/sbin/shutdown",
                                 std::filesystem::perms::owner_all);
    EXPECT_EQ(UnixPlatform::Shutdown(true, 60, "x"), -1) << "killed by a signal";
}

} // namespace
