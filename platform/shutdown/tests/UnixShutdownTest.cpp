// The shutdown program below the platform root, a recorder standing in for it: the arguments of a
// restart and a power-off, the grace period rounded up to minutes, a message that reaches it as
// one argument whatever it holds, and a missing program.
#include "platform/shutdown/UnixShutdown.h"

#include "testing/Fixtures.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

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

TEST_F(UnixShutdownTest, AMissingOrBrokenProgramIsAFailure) {
    std::filesystem::remove(root.Path() + "/usr/sbin/shutdown");
    EXPECT_EQ(UnixPlatform::Shutdown(true, 60, "x"), -1);
    root.WriteFile("usr/sbin/shutdown", "#!/bin/sh\nkill -9 $$\n");
    std::filesystem::permissions(root.Path() + "/usr/sbin/shutdown",
                                 std::filesystem::perms::owner_all);
    EXPECT_EQ(UnixPlatform::Shutdown(true, 60, "x"), -1) << "killed by a signal";
}

} // namespace
