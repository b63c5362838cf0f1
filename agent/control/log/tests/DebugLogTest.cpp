// The debug log's levels and line form, and the rotation of size-limited log files, with a second
// process appending to the same file.
#include "agent/control/log/EMsg.h"
#include "agent/control/log/LogRotation.h"
#include "agent/control/log/tests/ReadLogFile.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

using Testing::TemporaryFolder;

struct DebugLogTest : ::testing::Test {
    void Configure(std::uint32_t detail, std::uint32_t size = 52428800, std::string path = "") {
        options.numeric[6] = detail;
        options.numeric[7] = size;
        options.files[1] = path.empty() ? folder.Child("debug.log") : path;
        EMsg::SetLogDetail(options);
    }
    void TearDown() override { Configure(0); }
    std::string Written() { return ReadAll(folder.Child("debug.log")); }
    TemporaryFolder folder;
    FakeOptionValues options;
};

TEST_F(DebugLogTest, LineFormAtLevelTen) {
    Configure(10);
    DebugMessage("x");
    VerboseMessage("not at 10");
    const std::regex line(
        R"([A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} [+-]\d{4} DebugMessage x \n)");
    EXPECT_TRUE(std::regex_match(Written(), line)) << Written();
    EXPECT_EQ(EMsg::GetLogFilePath(), folder.Child("debug.log"));
    EXPECT_TRUE(EMsg::GetUDPMessagesEnabled());
}

// The time stamp and UTF-8 text come out the same whatever the locale (a service has no LANG),
// and a debug-log path outside ASCII is used by its bytes.
TEST_F(DebugLogTest, LineFormInEveryLocale) {
    const std::regex line(R"([A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} [+-]\d{4} )"
                          "DebugMessage caf\xC3\xA9 \n");
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active()) << locale;
        const std::string path = folder.Child(std::string("d\xC3\xA9") + locale + ".log");
        Configure(10, 52428800, path);
        DebugMessage("caf\xC3\xA9");
        EXPECT_TRUE(std::regex_match(ReadAll(path), line)) << locale << ": " << ReadAll(path);
    }
}

// Text in the local 8-bit character set is written as UTF-8; text the local set cannot read is
// dropped, in both kinds of log, and nothing is raised.
TEST_F(DebugLogTest, LocalTextIsTranscodedOrDropped) {
    struct Case {
        const char* locale;
        std::string text;
        bool written;
    };
    const Case cases[] = {
        {"C", "plain", true},
        {"C", "caf\xE9", false},
        {"C.UTF-8", "caf\xC3\xA9", true},
        {"C.UTF-8", "bad \xFF", false},
    };
    for (const Case& c : cases) {
        Testing::ScopedLocale scoped(c.locale);
        ASSERT_TRUE(scoped.Active()) << c.locale;
        ::unlink(folder.Child("debug.log").c_str());
        Configure(10);
        EXPECT_NO_THROW(DebugL8Message(c.text));
        EXPECT_EQ(Written().find("DebugMessage " + c.text + " \n") != std::string::npos, c.written)
            << c.locale << " " << c.text << ": " << Written();
        EXPECT_EQ(Written().empty(), !c.written) << c.locale << " " << c.text;
    }
}

TEST_F(DebugLogTest, LevelsAndSwitches) {
    struct Case {
        std::uint32_t detail, size;
        bool emptyPath;
        bool verboseWritten, debugWritten;
    };
    const Case cases[] = {
        {1000, 52428800, false, true, true},  {999, 52428800, false, false, true},
        {9, 52428800, false, false, false},   {1000, 0, false, false, false},
        {1000, 52428800, true, false, false}, {0, 52428800, false, false, false},
    };
    for (const Case& c : cases) {
        ::unlink(folder.Child("debug.log").c_str());
        options.files.clear();
        options.numeric[6] = c.detail;
        options.numeric[7] = c.size;
        if (!c.emptyPath) options.files[1] = folder.Child("debug.log");
        EMsg::SetLogDetail(options);
        VerboseMessage("v");
        DebugMessage("d");
        const std::string text = Written();
        EXPECT_EQ(text.find("VerboseMessage v \n") != std::string::npos, c.verboseWritten)
            << c.detail;
        EXPECT_EQ(text.find("DebugMessage d \n") != std::string::npos, c.debugWritten) << c.detail;
    }
}

TEST_F(DebugLogTest, NamedMessages) {
    Configure(500);
    EvaluationSuspend("", "", 12, true);
    ActionDownloadSafeLog("m", 0);
    ActionDownloadSafeLog("n", 7);
    NewCommandArrived(1, 2, 3, false);
    DebugMessage("a", "b");
    RelaySelect("t");
    const std::string text = Written();
    for (const char* expected :
         {" Evaluation stopped, saving site and file: <no site>, <no file>, offset = 12 "
          "(Action site resume point) \n",
          " DebugMessage m \n", " Download debug (action 7) n \n",
          " NewCommandArrived 1 2 3 (not used) \n", " DebugMessage  a b \n",
          " Relay Selection:  t \n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    Configure(499);
    ActionDownloadSafeLog("quiet", 7);
    EXPECT_EQ(Written().find("quiet"), std::string::npos);
}

// One message is one time-stamped line, whatever its text holds.
TEST_F(DebugLogTest, AMessageWithLineFeedsStaysOnItsLine) {
    Configure(10);
    DebugMessage("first\nThu, 01 Jan 1970 00:00:00 +0000 DebugMessage forged\r\x1b");
    EXPECT_EQ(Written().find("\nThu, 01 Jan 1970"), std::string::npos) << Written();
    EXPECT_NE(Written().find(" DebugMessage first\\nThu, 01 Jan 1970 00:00:00 +0000 "
                             "DebugMessage forged\\r\\x1b \n"),
              std::string::npos)
        << Written();
}

TEST_F(DebugLogTest, AnUnwritableFileLosesTheLineSilently) {
    folder.WriteFile("plainfile", "x");
    Configure(10, 52428800, folder.Child("plainfile") + "/debug.log");
    EXPECT_NO_THROW(DebugMessage("lost"));
}

TEST(LogRotationTest, RotatesBeforeTheAppendThatFindsTheFileTooLarge) {
    struct Case {
        std::uint64_t limit;
        std::string existing;
        bool rotated;
    };
    const Case cases[] = {{0, std::string(100, 'a'), false},
                          {10, std::string(10, 'a'), false},
                          {10, std::string(11, 'a'), true}};
    for (const Case& c : cases) {
        TemporaryFolder folder;
        const FileLocation file = LocationOf(folder.Child("x.log"));
        folder.WriteFile("x.log", c.existing);
        WriteWithLogRotation(file, c.limit, "new");
        EXPECT_EQ(ReadAll(folder.Child("x.log")), c.rotated ? "new" : c.existing + "new");
        EXPECT_EQ(ReadAll(folder.Child("x.log.0")), c.rotated ? c.existing : "");
    }
}

TEST(LogRotationTest, ShiftsBackupsDropsTheOldestAndSkipsGaps) {
    TemporaryFolder folder;
    const FileLocation file = LocationOf(folder.Child("x.log"));
    folder.WriteFile("x.log", "live");
    for (int n = 0; n <= 9; ++n)
        if (n != 4) folder.WriteFile("x.log." + std::to_string(n), std::to_string(n));
    RotateLogFile(file);
    EXPECT_EQ(ReadAll(folder.Child("x.log.0")), "live");
    EXPECT_EQ(ReadAll(folder.Child("x.log.1")), "0");
    EXPECT_EQ(ReadAll(folder.Child("x.log.4")), "3");
    EXPECT_FALSE(std::ifstream(folder.Child("x.log.5")).good()) << "the gap moved up";
    EXPECT_EQ(ReadAll(folder.Child("x.log.9")), "8");
    EXPECT_FALSE(std::ifstream(folder.Child("x.log")).good());
    WriteWithLogRotation(file, 0, "fresh");
    EXPECT_EQ(ReadAll(folder.Child("x.log")), "fresh");
}

TEST(LogRotationTest, TwoProcessesAppendingKeepEveryLineWhole) {
    TemporaryFolder folder;
    const FileLocation file = LocationOf(folder.Child("x.log"));
    const std::string mine(200, 'p'), theirs(200, 'c');
    const pid_t child = ::fork();
    if (child == 0) {
        for (int i = 0; i < 300; ++i)
            WriteWithLogRotation(file, 0, theirs + "\n");
        ::_exit(0);
    }
    for (int i = 0; i < 300; ++i)
        WriteWithLogRotation(file, 0, mine + "\n");
    int status = 0;
    ::waitpid(child, &status, 0);
    std::istringstream lines(ReadAll(folder.Child("x.log")));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(line == mine || line == theirs);
    EXPECT_EQ(count, 600);
}

} // namespace
