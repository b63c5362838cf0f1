// Whole action scripts through the running action: file commands in the site folder, an append
// file moved into place, a waited program's exit code, and "exit" as the last command or not.
// Text paths under C.UTF-8 and LC_ALL=C.
#include "agent/actions/running/tests/RunningActionFixture.h"
#include "testing/ScopedLocale.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ActionCommandsTest : public Testing::RunningActionFixture,
                           public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    Testing::ScopedLocale locale;
};

TEST_P(ActionCommandsTest, AScriptOfFileCommandsProgramsAndExit) {
    auto action = Make("folder create out\n"
                       "appendfile one\n"
                       "appendfile {\"tw\" & \"o\"}\n"
                       "move __appendfile out/list.txt\n"
                       "wait /bin/sh -c \"test -f out/list.txt && exit 3\"\n"
                       "copy out/list.txt out/copy.txt\n"
                       "delete out/list.txt\n"
                       "exit {1 + 2}\n"
                       "// done\n");
    const int calls = Drive(*action);
    EXPECT_TRUE(action->completed);
    EXPECT_FALSE(action->failed) << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_GE(calls, 2);
    EXPECT_TRUE(action->exitCodeValid);
    EXPECT_EQ(action->exitCode, 3);
    EXPECT_EQ(Read(site.Child("out/copy.txt")), "one\ntwo\n");
    EXPECT_FALSE(fs::exists(site.Child("out/list.txt")));
    EXPECT_EQ(action->currentLine, 9);
}

TEST_P(ActionCommandsTest, ACommandAfterExitFailsTheAction) {
    auto action = Make("exit 3\nfolder create later\n");
    Drive(*action);
    EXPECT_TRUE(action->failed);
    EXPECT_EQ(action->exitCode, 3);
    EXPECT_TRUE(action->exitCodeValid);
    EXPECT_FALSE(fs::exists(site.Child("later")));
}

TEST_P(ActionCommandsTest, AFailingCommandStopsTheScript) {
    auto action = Make("folder delete missing\n"
                       "copy nothing.txt\n"
                       "folder create never\n");
    Drive(*action);
    EXPECT_TRUE(action->failed);
    EXPECT_EQ(action->currentLine, 2);
    EXPECT_FALSE(fs::exists(site.Child("never")));
}

INSTANTIATE_TEST_SUITE_P(Locales, ActionCommandsTest, ::testing::Values("C.UTF-8", "C"));

} // namespace
