// The pending restarts: the boot-time mark, named restarts listed once without regard to case in
// the order they came, the list file that carries them across agent restarts and goes after a
// reboot, and the damaged list files that must cost no more than the names they lost.
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/restarts/UnixPendingRestarts.h"
#include "agent/actions/restarts/tests/PendingRestartStorage.h"
#include "testing/Fixtures.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Testing::ReadWholeFile;

// 1 January 1971 and 1972, 00:00 UTC.
constexpr std::int64_t cFirstBoot = 365 * 86400;
constexpr std::int64_t cSecondBoot = 2 * 365 * 86400;

using Storage = Testing::PendingRestartStorage;

class PendingRestartsTest : public ::testing::Test {
protected:
    void SetUp() override { Storage::Reset(); }
    void TearDown() override { Storage::Release(); }

    static std::string ListFile() { return Storage::ListFile(); }
    static bool ListFileExists() {
        struct stat status {};
        return ::stat(ListFile().c_str(), &status) == 0;
    }
    static std::string& Mark() { return Storage::The().options.global["BootTime"]; }
    static bool MarkStored() { return Storage::The().options.global.Has("BootTime"); }
    // A new agent process on the same computer, `boot` being its current boot time.
    static void NextProcess(std::int64_t boot) {
        ClearPendingRestarts();
        Storage::The().boot = boot;
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (std::size_t index = 0;; ++index) {
            try {
                names.push_back(GetPendingRestartName(index));
            } catch (const std::out_of_range&) {
                return names;
            }
        }
    }
};

TEST_F(PendingRestartsTest, TheMarkIsTheBootTimeTextWithoutItsLineFeed) {
    Testing::ScopedEnvironment zone("TZ", "UTC");
    ::tzset();
    EXPECT_EQ(UnixPlatform::BootTimeMark(cFirstBoot), "Fri Jan  1 00:00:00 1971");
    EXPECT_EQ(UnixPlatform::BootTimeMark(0), "");

    SetGlobalRestartPending();
    EXPECT_EQ(Mark(), "Fri Jan  1 00:00:00 1971");
    EXPECT_TRUE(IsAnyRestartPending());
    EXPECT_TRUE(GetGlobalRestartPending());
    EXPECT_FALSE(ListFileExists()) << "the global mark alone writes no list";
    EXPECT_THROW(GetPendingRestartName(0), std::out_of_range);

    Mark() += " trailing";
    EXPECT_TRUE(IsAnyRestartPending()) << "only the first 24 characters are compared";
    Mark() = "Fri Jan  1 00:00:01 1971";
    EXPECT_FALSE(IsAnyRestartPending());
}

TEST_F(PendingRestartsTest, NothingIsPendingWithoutAMarkOrABootTime) {
    EXPECT_FALSE(IsAnyRestartPending());
    EXPECT_FALSE(IsRestartPending(""));
    EXPECT_FALSE(IsRestartPending("restart-a"));
    EXPECT_THROW(GetPendingRestartName(0), std::out_of_range);

    Storage::The().boot = 0;
    SetGlobalRestartPending();
    EXPECT_TRUE(MarkStored());
    EXPECT_EQ(Mark(), "") << "an unknown boot time stores an empty mark";
    EXPECT_FALSE(IsAnyRestartPending());
    SetRestartPending("restart-a");
    EXPECT_EQ(Mark(), "");
    EXPECT_FALSE(IsAnyRestartPending());
    EXPECT_FALSE(IsRestartPending("restart-a")) << "listed, but never pending with boot time 0";
    EXPECT_FALSE(GetGlobalRestartPending());
}

TEST_F(PendingRestartsTest, ANameIsListedOnceWithoutRegardToCaseAndIsNotWrittenAgain) {
    SetRestartPending("restart-a");
    ASSERT_TRUE(ListFileExists());
    std::ofstream(ListFile(), std::ios::binary) << "left alone";
    Mark() += " renewed?";

    SetRestartPending("RESTART-A");
    EXPECT_EQ(ReadWholeFile(ListFile()), "left alone") << "the file is not rewritten";
    EXPECT_TRUE(Mark().ends_with(" renewed?")) << "the mark is not renewed";
    EXPECT_EQ(Names(), std::vector<std::string>{"restart-a"});

    SetRestartPending("restart-b");
    EXPECT_TRUE(IsRestartPending("Restart-A"));
    EXPECT_TRUE(IsRestartPending("restart-b"));
    EXPECT_FALSE(IsRestartPending("restart-c"));
    EXPECT_FALSE(IsRestartPending("restart"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"restart-a", "restart-b"}));
    EXPECT_THROW(GetPendingRestartName(2), std::out_of_range);
}

TEST_F(PendingRestartsTest, TwoNamesMakeAnIndentedDocumentWithoutAFinalLineFeed) {
    SetRestartPending("restart-a");
    SetRestartPending("R&D <patch>");
    EXPECT_EQ(ReadWholeFile(ListFile()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<PendingRestartList>\n"
                                         "\t<Name>restart-a</Name>\n"
                                         "\t<Name>R&amp;D &lt;patch&gt;</Name>\n"
                                         "</PendingRestartList>");
    struct stat status {};
    ASSERT_EQ(::stat(ListFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(PendingRestartsTest, TheNamesOutliveTheAgentButNotTheBoot) {
    SetRestartPending("restart-a");
    SetRestartPending("restart-b");

    NextProcess(cFirstBoot);
    EXPECT_TRUE(IsRestartPending("RESTART-B")) << "reloaded by the next process";
    EXPECT_EQ(Names(), (std::vector<std::string>{"restart-a", "restart-b"}));

    NextProcess(cSecondBoot);
    EXPECT_FALSE(IsRestartPending("restart-a"));
    EXPECT_FALSE(IsAnyRestartPending());
    EXPECT_FALSE(ListFileExists()) << "the first use after a reboot removes the stale list";
    EXPECT_THROW(GetPendingRestartName(0), std::out_of_range);

    SetRestartPending("restart-c");
    EXPECT_EQ(Names(), std::vector<std::string>{"restart-c"});
    EXPECT_TRUE(IsRestartPending("restart-c"));
}

TEST_F(PendingRestartsTest, ADamagedListUnderAPendingMarkGivesTheNamesItHolds) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PendingRestartList>\n";
    struct Case {
        const char* what;
        bool present;
        std::string content;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"missing", false, "", {}},
        {"empty", true, "", {}},
        {"only the declaration", true, "<?xml version=\"1.0\"?>", {}},
        {"not XML", true, "\x01\x02 garbage \xff", {}},
        {"cut inside the second name", true, head + "\t<Name>one</Name>\n\t<Name>tw", {"one"}},
        {"cut after a name", true, head + "\t<Name>one</Name>\n", {"one"}},
        {"other elements and names",
         true,
         head + "\t<Other>x</Other>\n\t<name>lower</name>\n\t<Name>one</Name>\n" +
             "</PendingRestartList>",
         {"one"}},
        {"another root",
         true,
         "<Restarts><Name>one</Name><Name>two</Name></Restarts>",
         {"one", "two"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        SetUp();
        SetGlobalRestartPending();
        const std::string mark = Mark();
        if (item.present) std::ofstream(ListFile(), std::ios::binary) << item.content;
        NextProcess(cFirstBoot);
        EXPECT_TRUE(IsAnyRestartPending());
        EXPECT_EQ(Names(), item.names);
        EXPECT_EQ(Mark(), mark) << "the mark stays";
        SetRestartPending("added");
        std::vector<std::string> expected = item.names;
        expected.push_back("added");
        EXPECT_EQ(Names(), expected) << "the list goes on from what was read";
    }
}

// Names with markup and bytes beyond ASCII come back unchanged, whatever the locale.
TEST_F(PendingRestartsTest, NamesRoundTripInEveryLocale) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        Testing::ScopedLocale scoped(locale);
        SetUp();
        const std::vector<std::string> names = {"Neustart \xc3\xbc", "a&b", "\"quoted\" 'x'",
                                                "tab\there"};
        for (const std::string& name : names)
            SetRestartPending(name);
        NextProcess(cFirstBoot);
        EXPECT_EQ(Names(), names);
        EXPECT_TRUE(IsRestartPending("NEUSTART \xc3\xbc"));
    }
}

// A reader in a second process never sees a part of the list while names are being added.
TEST_F(PendingRestartsTest, AReaderSeesOnlyWholeLists) {
    SetRestartPending("first");
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        for (int round = 0; round < 2000; ++round) {
            std::ifstream in(ListFile(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            if (!text.starts_with("<?xml") || !text.ends_with("</PendingRestartList>")) _exit(1);
        }
        _exit(0);
    }
    for (int index = 0; index < 200; ++index)
        SetRestartPending("restart-" + std::to_string(index));
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    NextProcess(cFirstBoot);
    EXPECT_EQ(Names().size(), 201u);
}

} // namespace
