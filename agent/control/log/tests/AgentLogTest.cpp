// The agent log in a private storage folder: byte-order mark, banner, headings and indented
// entries; restarts, overflow to the backup, the retention sweep, message entries and echo lines.
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/AgentLogObject.h"
#include "agent/control/log/EMsg.h"
#include "agent/control/log/LogDate.h"
#include "agent/control/log/tests/FixedLogServices.h"
#include "agent/control/log/tests/ReadLogFile.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "files/storage/StoragePath.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Testing::TemporaryFolder;

// Drives the agent log through its static calls and checks the bytes that reach the day's file,
// its backup and the debug log. The fixture empties the log folder, installs its own services and
// resets the log before each test, so that a test starts without a file for the day. Tests change
// limits and retention through the `services` member, and call the reset again where they need the
// state of a fresh process. Expected file names come from LogDate, and expected banner values from
// the services.
bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// The search resumes one byte after the start of a match, so overlapping matches count too: "aa"
// is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The processor setting and entitlement set here are the ones the banner test looks for. Command
// type 3 is the only one with a name, so any other type stands for an unknown command.
struct Services : FixedLogServices {
    Services() {
        useCpuTime = true;
        entitlement = 7;
    }
    std::map<int, std::string> commands{{3, "download"}};
    bool CommandName(int type, std::string& name) override {
        const auto found = commands.find(type);
        if (found == commands.end()) return false;
        name = found->second;
        return true;
    }
};

struct Site : LogSiteView {
    std::string Name() const override { return "ZEL Support"; }
    std::string URL() const override { return "http://sync/cgi-bin/site"; }
};

// `site` is not owned: a test points it at a site that outlives the calls, and it stays null for a
// message that belongs to none.
struct Message : LogMessageView {
    const LogSiteView* Site() const override { return site; }
    std::string Subject() const override { return subject; }
    std::uint32_t Id() const override { return 1234; }
    const LogSiteView* site = nullptr;
    std::string subject;
};

// The storage layout keeps the folders it derived first: one storage folder serves every test.
const TemporaryFolder& StorageFolder() {
    static const TemporaryFolder folder;
    return folder;
}

struct AgentLogTest : ::testing::Test {
    void SetUp() override {
        // The storage location comes first, since Logs() asks StoragePath for the folder that the
        // next step deletes and Create() makes again. Only the log folder is emptied; the storage
        // folder around it lasts for the whole run.
        StoragePath::SetStorageLocation(LocationOf(StorageFolder().Path()));
        ASSERT_EQ(std::system(("rm -rf '" + Logs() + "'").c_str()), 0);
        StoragePath::Create();
        Log::SetServices(&services);
        Log::ResetForTest();
    }
    void TearDown() override {
        Log::ResetForTest();
        // The services are a member of the fixture, which is destroyed after this, so the log must
        // let go of the pointer here.
        Log::SetServices(nullptr);
    }
    std::string Logs() const {
        return std::string(StoragePath::GetLogLocation().LibPath().begin());
    }
    // Worked out from the current local date at each call, never stored.
    std::string Today() const { return std::string(LogDate().PathLocation().LibPath().begin()); }
    std::string TodayBackup() const {
        return std::string(LogDate().BackupPathLocation().LibPath().begin());
    }
    Services services;
};

TEST_F(AgentLogTest, NewFileGetsMarkBannerHeadingAndEntry) {
    Log::MakeEntry("first");
    Log::MakeEntry("second");
    const std::string text = ReadAll(Today());
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    const std::string stars(44, '*');
    // The mark takes bytes 0 to 2, so the banner's first line starts at byte 3: 44 stars and a
    // line feed make the 45 bytes compared.
    EXPECT_EQ(text.substr(3, 45), stars + "\n");
    EXPECT_NE(text.find("\nCurrent Date: " + LogDate().PrettyName() + "\n"), std::string::npos);
    EXPECT_NE(
        text.find("\n   Client version 10.0.16.61 built for Linux x86_64 running on sysname:"),
        std::string::npos);
    EXPECT_NE(text.find("\n   Current Balance Settings: Use CPU: True Entitlement: 7 WorkIdle: 10 "
                        "SleepIdle: 480\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n   Host name: testhost\n"), std::string::npos);
    EXPECT_NE(text.find("\n   ICU local character set: (not configured) - Transcoding Disabled\n"),
              std::string::npos);
    // The heading before the second entry is optional in the pattern, so the test holds whether or
    // not the log writes a new one between the two. The raw string keeps the regex backslashes as
    // they are.
    const std::regex tail(
        R"(\*{44}\nAt \d{2}:\d{2}:\d{2} [+-]\d{4} - \n   first\n(At [^\n]* - \n)?   second\n$)");
    EXPECT_TRUE(std::regex_search(text, tail)) << text;
}

TEST_F(AgentLogTest, RestartOnTheSameDayAppendsABannerWithoutASecondMark) {
    Log::MakeEntry("before");
    Log::ResetForTest(); // a new process
    Log::MakeEntry("after");
    const std::string text = ReadAll(Today());
    // A second mark would stand in the middle of the file, where it is no longer a mark but a
    // stray character.
    EXPECT_EQ(Count(text, "\xEF\xBB\xBF"), 1u);
    EXPECT_EQ(Count(text, "Current Date: "), 2u);
    // The empty line between the last entry and the row of stars separates the earlier run from
    // the new banner.
    EXPECT_NE(text.find("   before\n\n" + std::string(44, '*')), std::string::npos);
}

TEST_F(AgentLogTest, SiteEntriesGetTheirOwnHeading) {
    Site site;
    Log::MakeEntry("plain");
    Log::MakeEntry(site, "synced");
    const std::string text = ReadAll(Today());
    EXPECT_NE(text.find(" - ZEL Support (http://sync/cgi-bin/site)\n   synced\n"),
              std::string::npos)
        << text;
    // The same message is sent twice with different subjects. The one about the status of an
    // action must leave no trace, while "Patch" is written with its id, which shows that the
    // subject alone decides.
    Message message;
    message.site = &site;
    message.subject = "Status Of Action 12";
    Log::MakeEntry(message, "Relevant - ");
    message.subject = "Patch";
    Log::MakeEntry(message, "Relevant - ");
    const std::string after = ReadAll(Today());
    EXPECT_EQ(after.find("Status Of Action"), std::string::npos);
    EXPECT_NE(after.find("   Relevant - Patch (dravin:1234)\n"), std::string::npos);
}

// A service runs without LANG: UTF-8 entries and site names reach the file as they are, whatever
// the locale.
TEST_F(AgentLogTest, Utf8TextIsWrittenUnchangedInEveryLocale) {
    // Between them the name, the URL and the entry hold UTF-8 sequences of two, three and four
    // bytes, so a conversion that fails on one length only would show.
    struct Cafe : LogSiteView {
        std::string Name() const override { return "Caf\xC3\xA9 \xE2\x82\xAC"; }
        std::string URL() const override { return "http://sync/caf\xC3\xA9"; }
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active()) << locale;
        // A reset and a removed file let each locale's pass read only what it wrote itself;
        // otherwise the second pass could be satisfied by the first one's lines.
        Log::ResetForTest();
        ::unlink(Today().c_str());
        Log::MakeEntry("na\xC3\xAFve \xF0\x9F\x98\x80 entry");
        Log::MakeEntry(Cafe(), "synced");
        const std::string text = ReadAll(Today());
        EXPECT_NE(text.find("\n   na\xC3\xAFve \xF0\x9F\x98\x80 entry\n"), std::string::npos)
            << locale << "\n"
            << text;
        EXPECT_NE(text.find(" - Caf\xC3\xA9 \xE2\x82\xAC (http://sync/caf\xC3\xA9)\n   synced\n"),
                  std::string::npos)
            << locale << "\n"
            << text;
    }
}

TEST_F(AgentLogTest, ClientShutdownIsLoggedAndKeptAsTheLastShutdownReason) {
    static FakeOptionValues options; // the options manager keeps the first values it is given
    OptionsManager::InstallOptionValues(options);
    Log::ClientShutdown("Service manager stop request");
    EXPECT_NE(ReadAll(Today()).find("   Client shutdown (Service manager stop request)\n"),
              std::string::npos);
    // The option holds the bare reason, without the "Client shutdown (...)" that surrounds it in
    // the file.
    EXPECT_EQ(options.strings[35], "Service manager stop request");
}

TEST_F(AgentLogTest, RetentionIsSavedAsFourBigEndianBytes) {
    AgentLogObject object;
    object.BaseLogDays(366);
    // The file is written in an inner block so that the writer and its path are destroyed before
    // the bytes are read back.
    const std::string saved = StorageFolder().Child("retention");
    {
        FileWritingPath path(LocationOf(saved), FileWritingPath::OpenNewFileOrAsNewFile());
        FileWriter writer(path, 0);
        object.BaseSaveOptions(writer);
    }
    // 366 is 0x016E, that is 1 * 256 + 110, stored with the high byte first. The length 4 is given
    // because the literal begins with NUL bytes and would otherwise end up empty.
    EXPECT_EQ(ReadAll(saved), std::string("\0\0\x01\x6E", 4));
    object.BaseIncrementLogDays();
    EXPECT_EQ(object.BaseLogDays(), 366u) << "no more than 366";
    // Going back to the default of 90 first makes the load below prove something: 366 can then
    // only come from the saved file.
    object.BaseDefaults();
    EXPECT_EQ(Log::LogDays(), 90u);
    {
        FileReadingPath path(LocationOf(saved), false);
        FileReader reader(path, 0);
        object.BaseLoadOptions(reader);
    }
    EXPECT_EQ(Log::LogDays(), 366u);

    const std::string shortFile = StorageFolder().Child("short");
    // Three bytes where four are needed: the load must neither throw nor take over a partial
    // value.
    std::ofstream(shortFile, std::ios::binary) << std::string("\0\0\x01", 3);
    FileReadingPath path(LocationOf(shortFile), false);
    FileReader reader(path, 0);
    EXPECT_NO_THROW(Log::LoadOptions(reader));
    EXPECT_EQ(Log::LogDays(), 366u) << "a short file changes nothing";
    // At 0 the decrement must stay put; an unsigned count that wrapped would turn into a huge
    // number of days.
    Log::SetLogDays(0);
    object.BaseDecrementLogDays();
    EXPECT_EQ(Log::LogDays(), 0u) << "no less than 0";
    ::unlink(saved.c_str());
    ::unlink(shortFile.c_str());
}

TEST_F(AgentLogTest, LocalEntriesAreConvertedOrLost) {
    // The C locale reads ASCII only. The first text passes unchanged; the byte 0xE9 in the second
    // has no meaning there, so that entry is dropped whole rather than written in part.
    Testing::ScopedLocale scoped("C");
    ASSERT_TRUE(scoped.Active());
    Log::MakeL8BitEntry("Starting client version 10.0.16.61");
    Log::MakeL8BitEntry("caf\xE9 has no meaning in US-ASCII");
    const std::string text = ReadAll(Today());
    EXPECT_NE(text.find("   Starting client version 10.0.16.61\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("US-ASCII"), std::string::npos) << text;
}

TEST_F(AgentLogTest, OverflowMovesToBackupThenDeletes) {
    // The mark and banner alone are longer than 10 bytes, so each entry after the first finds the
    // day's file over the limit.
    services.maxSize = 10;
    Log::MakeEntry("one");
    const std::string first = ReadAll(Today());
    Log::MakeEntry("two");
    EXPECT_EQ(ReadAll(TodayBackup()), first);
    EXPECT_NE(ReadAll(Today()).find("   two\n"), std::string::npos);
    EXPECT_EQ(ReadAll(Today()).substr(0, 3), "\xEF\xBB\xBF")
        << "a new file starts with the mark and banner";
    // With a backup already there, the day's file is deleted instead of moved: "one" stays in the
    // backup, "two" is lost and "three" starts a new file.
    Log::MakeEntry("three");
    EXPECT_EQ(ReadAll(TodayBackup()), first) << "the first overflow is kept";
    EXPECT_EQ(ReadAll(Today()).find("   two\n"), std::string::npos);
    EXPECT_NE(ReadAll(Today()).find("   three\n"), std::string::npos);
}

TEST_F(AgentLogTest, RetentionSweepDeletesOnlyDatedLogs) {
    // With 0 days to keep, every dated log older than today is due for deletion.
    services.days = 0;
    for (const char* name :
         {"20000101.log", "20000101.bkg", "notes.log", "20001301.log", "20000101.txt"})
        std::ofstream(Logs() + "/" + name) << "x";
    ::mkdir((Logs() + "/20000102.log").c_str(), 0755);
    // The first entry after the reset is enough to set off the sweep. Of the names kept, "notes"
    // is no date, "20001301" has month 13, ".txt" is not a log's extension and "20000102.log" is a
    // folder.
    Log::MakeEntry("sweep");
    EXPECT_FALSE(Exists(Logs() + "/20000101.log"));
    EXPECT_FALSE(Exists(Logs() + "/20000101.bkg"));
    for (const char* kept : {"notes.log", "20001301.log", "20000101.txt", "20000102.log"})
        EXPECT_TRUE(Exists(Logs() + "/" + kept)) << kept;
    EXPECT_TRUE(Exists(Today())) << "today's file is not older than today";
}

TEST_F(AgentLogTest, EchoLines) {
    // Repeating the same pause writes one line, not three. The blank before the line feed is what
    // remains of the action suffix when there is no action.
    Log::LogEchoPaused("http://x/f", Log::cNoAction, 3, 0);
    Log::LogEchoPaused("http://x/f", Log::cNoAction, 3, 0);
    Log::LogEchoPaused("http://x/f", Log::cNoAction, 3, 0);
    std::string text = ReadAll(Today());
    EXPECT_EQ(Count(text, "   Paused download http://x/f \n"), 1u) << text;
    // Ending the pause lets the next one be logged again, this time with its action number.
    Log::LogEchoNotPaused("http://x/f", Log::cNoAction, 3, 0);
    Log::LogEchoPaused("http://x/f", 5, 3, 0);
    // With 1 as the last argument the line names the command type but not the command's text. The
    // success line below passes 0 and does show its "c".
    Log::LogEchoFailure("", "secret", 5, 3, 1);
    Log::LogEchoSuccess("exit 0", "c", Log::cNoAction, 3, 0);
    // Type 99 is not in the services' table, so CommandName returns false and no line is written.
    Log::LogEchoStarted("c", Log::cNoAction, 99, 0);
    text = ReadAll(Today());
    EXPECT_NE(text.find("   Paused download http://x/f (action:5)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   Command failed download (action:5)\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << "command-only logging";
    EXPECT_NE(text.find("   Command succeeded (exit 0) download c \n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Command started"), std::string::npos) << "unknown command type";
}

// A huge command in an echo line: the day's file gets the line cut as any entry of that text is
// cut, and the debug log the whole line, escaped.
TEST_F(AgentLogTest, AHugeEchoLineIsCutInTheDaysFileAndWholeInTheDebugLog) {
    const TemporaryFolder debugFolder;
    FakeOptionValues debugOptions;
    debugOptions.numeric[6] = 10;
    debugOptions.numeric[7] = 52428800;
    debugOptions.files[1] = debugFolder.Child("debug.log");
    EMsg::SetLogDetail(debugOptions);
    // 3145728 bytes of "c", a line feed and 100 of "d". The line feed lies far behind any cut, so
    // its escape can be seen only in the debug log.
    const std::string command = std::string(3 << 20, 'c') + "\n" + std::string(100, 'd');
    const std::string whole = "Command succeeded download " + command + " (action:5)";
    struct Case {
        const char* name;
        std::size_t maxSize;
    };
    for (const Case& c : {Case{"default limit", 524288}, Case{"small limit", 8192}}) {
        SCOPED_TRACE(c.name);
        services.maxSize = static_cast<std::uint32_t>(c.maxSize);
        Log::ResetForTest();
        ::unlink(Today().c_str());
        ::unlink(debugFolder.Child("debug.log").c_str());
        // The same text goes in by both routes, once as an echo and once as a plain entry, so that
        // the two results can be compared byte for byte.
        Log::LogEchoSuccess(command, 5, 3, 0);
        Log::MakeEntry(whole);
        const std::string text = ReadAll(Today());
        const std::size_t first = text.find("   Command succeeded download c");
        ASSERT_NE(first, std::string::npos);
        const std::size_t end = text.find('\n', first);
        // From the indent up to and including the line feed, without the heading, whose time may
        // differ. Finding exactly this text twice shows that both routes cut at the same byte.
        const std::string echoed = text.substr(first, end + 1 - first);
        // The note gives the size before escaping: 27 bytes of wording, 3145829 of command and 11
        // of action suffix make 3145867.
        EXPECT_NE(echoed.find(" ... (cut from " + std::to_string(whole.size()) + " bytes)\n"),
                  std::string::npos);
        EXPECT_EQ(Count(text, echoed), 2u) << "the echo line is cut as its entry is";

        const std::string debug = ReadAll(debugFolder.Child("debug.log"));
        // The text holds a single control character, so one replacement gives the whole escaped
        // form.
        std::string escaped = whole;
        escaped.replace(escaped.find('\n'), 1, "\\n");
        EXPECT_EQ(Count(debug, " DebugMessage " + escaped + " \n"), 2u);
    }
    // The detail is set back to 0 while these options and the folder still exist, so later tests
    // do not run with this test's debug settings.
    debugOptions.numeric[6] = 0;
    EMsg::SetLogDetail(debugOptions);
}

// Whatever an entry holds, it is one indented line: a line feed from a script or a user
// interface cannot start a heading or an entry of its own.
TEST_F(AgentLogTest, EveryEntryIsOneLineWithItsControlCharactersEscaped) {
    struct Case {
        std::string entry;
        std::string line;
    };
    // The cases cover a forged heading, the three short escapes, control bytes written in
    // hexadecimal, and a backslash that is already in the text and must not be doubled. The third
    // needs its length of 16 because of the NUL inside it.
    const Case cases[] = {
        {"x\nAt 01:02:03 +0000 - \n   Client shutdown (forged)",
         "   x\\nAt 01:02:03 +0000 - \\n   Client shutdown (forged)"},
        {"a\r\nb\tc", "   a\\r\\nb\\tc"},
        {std::string("nul\0esc\x1b[31mdel\x7f", 16), "   nul\\x00esc\\x1b[31mdel\\x7f"},
        {"caf\xC3\xA9 \\n stays", "   caf\xC3\xA9 \\n stays"},
    };
    for (const Case& c : cases)
        Log::MakeEntry(c.entry);
    std::istringstream lines(ReadAll(Today()));
    std::vector<std::string> entries;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind("At 01:02:03", 0), 0u) << line;
        // Banner lines are indented by three spaces as well, so this collects more than the
        // entries; only the last four are compared.
        if (line.rfind("   ", 0) == 0) entries.push_back(line);
    }
    // This has to stop the test when too few lines were found, since the subtraction below would
    // otherwise step in front of the vector's start.
    ASSERT_GE(entries.size(), std::size(cases));
    const std::vector<std::string> last(entries.end() - std::size(cases), entries.end());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(last[i], cases[i].line) << i;
}

// A site's name and its locator come from content: in the heading they are escaped as entries
// are, so the heading stays one line and nothing of theirs starts a heading or an entry of its
// own; the heading's form is otherwise the same, in either locale.
TEST_F(AgentLogTest, AHeadingIsOneLineWithTheSitesControlCharactersEscaped) {
    struct Named : LogSiteView {
        Named(std::string name, std::string url) : name(std::move(name)), url(std::move(url)) {}
        std::string Name() const override { return name; }
        std::string URL() const override { return url; }
        std::string name, url;
    };
    struct Case {
        Named site;
        std::string heading;
    };
    // Control characters are tried in the name, in the URL and in both. An empty name leaves two
    // blanks in a row before the bracket.
    const Case cases[] = {
        {{"site-a\nAt 01:02:03 +0000 - forged", "http://sync/a"},
         " - site-a\\nAt 01:02:03 +0000 - forged (http://sync/a)"},
        {{"site-b", "http://sync/b\r\n   Client shutdown (forged)\x1b[2K"},
         " - site-b (http://sync/b\\r\\n   Client shutdown (forged)\\x1b[2K)"},
        {{std::string("nul\0tab\tdel\x7f", 12), "http://sync/caf\xC3\xA9\x01"},
         " - nul\\x00tab\\tdel\\x7f (http://sync/caf\xC3\xA9\\x01)"},
        {{"", "http://sync/d\n"}, " -  (http://sync/d\\n)"},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active()) << locale;
        Log::ResetForTest();
        ::unlink(Today().c_str());
        for (std::size_t i = 0; i < std::size(cases); ++i)
            Log::MakeEntry(cases[i].site, "synced " + std::to_string(i));
        std::istringstream lines(ReadAll(Today()));
        std::string previous;
        std::vector<std::string> headings;
        // `previous` trails by one line, so at each "synced" entry it holds the heading directly
        // above. Each entry has a different site from the one before, so each must bring a heading
        // of its own.
        for (std::string line; std::getline(lines, line); previous = line) {
            EXPECT_NE(line.rfind("At 01:02:03", 0), 0u) << locale << ": " << line;
            EXPECT_NE(line.rfind("   Client shutdown (forged)", 0), 0u) << locale << ": " << line;
            if (line.rfind("   synced ", 0) == 0) headings.push_back(previous);
        }
        ASSERT_EQ(headings.size(), std::size(cases)) << locale;
        const std::regex time(R"(At \d\d:\d\d:\d\d [+-]\d{4})");
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const std::string& heading = headings[i];
            // "At hh:mm:ss +zzzz" is 2 + 1 + 8 + 1 + 5 = 17 characters. The size is tested first
            // because substr(17) throws on a shorter line; the time is matched by pattern, the
            // rest exactly.
            EXPECT_TRUE(heading.size() > 17 && std::regex_match(heading.substr(0, 17), time) &&
                        heading.substr(17) == cases[i].heading)
                << locale << " " << i << ": " << heading;
        }
    }
}

// One huge entry is cut well below the size limit and says so: the entries after it stay in the
// day's file instead of pushing it aside at once.
TEST_F(AgentLogTest, AHugeEntryIsCutAndTheNextEntriesStayInTheDaysFile) {
    Log::MakeEntry(std::string(10 * 1024 * 1024, 'h'));
    for (int i = 0; i < 5; ++i)
        Log::MakeEntry("after " + std::to_string(i));
    EXPECT_FALSE(Exists(TodayBackup())) << "the huge entry filled the day's file";
    const std::string text = ReadAll(Today());
    // The bound is on the whole file, with its banner and the five later entries included, so
    // there is ample room left before an overflow.
    EXPECT_LT(text.size(), services.maxSize / 8);
    EXPECT_NE(text.find("h ... (cut from 10485760 bytes)\n"), std::string::npos);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(text.find("   after " + std::to_string(i) + "\n"), std::string::npos) << i;

    // A small size limit cuts sooner; the cut keeps whole characters.
    services.maxSize = 8192;
    Log::ResetForTest();
    ::unlink(Today().c_str());
    std::string euros;
    for (int i = 0; i < 1000; ++i)
        euros += "\xE2\x82\xAC";
    // 1000 euro signs of three bytes each make the 3000 bytes named in the note.
    Log::MakeEntry(euros);
    const std::string small = ReadAll(Today());
    const std::size_t cut = small.find(" ... (cut from 3000 bytes)\n");
    ASSERT_NE(cut, std::string::npos) << small;
    // The line feed and the indent take four bytes, so this is the first byte of the entry's text.
    const std::size_t start = small.rfind("\n   ", cut) + 4;
    EXPECT_EQ(small.substr(start, 3), "\xE2\x82\xAC");
    // A kept length that is a multiple of 3 means no character was split. With 512 bytes allowed,
    // 170 signs fill 510, and the next would need 513.
    EXPECT_EQ((cut - start) % 3, 0u);
    EXPECT_LE(cut - start, 8192u / 16);
}

TEST_F(AgentLogTest, ALogFolderThatIsAFileLosesTheLineSilently) {
    ::rmdir(Logs().c_str());
    // The folder is still empty after the set-up, so it can be removed and a plain file put at its
    // name; no day's file can then be opened below it. The next set-up deletes this file again.
    std::ofstream(Logs()) << "not a folder";
    EXPECT_NO_THROW(Log::MakeEntry("lost"));
    EXPECT_EQ(ReadAll(Logs()), "not a folder");
}

TEST_F(AgentLogTest, TwoProcessesWritingKeepEveryEntryWhole) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The child starts with a copy of the parent's log state; the reset makes it begin as a
        // process of its own.
        Log::ResetForTest();
        for (int i = 0; i < 200; ++i)
            Log::MakeEntry(std::string(100, 'c'));
        // Closed by hand, because _exit runs no destructors. That also keeps the child from
        // deleting the storage folder the parent still uses.
        Log::Close();
        ::_exit(0);
    }
    for (int i = 0; i < 200; ++i)
        Log::MakeEntry(std::string(100, 'p'));
    // The child has to end before the file is read, or some of its 200 entries could still be
    // missing.
    int status = 0;
    ::waitpid(child, &status, 0);
    std::istringstream lines(ReadAll(Today()));
    int entries = 0;
    // A line is either one full entry or must hold no run of ten "c", which catches a torn or
    // mixed line of the child's. A damaged entry of the parent's shows in the total, which must be
    // 200 + 200.
    for (std::string line; std::getline(lines, line);)
        if (line == "   " + std::string(100, 'c') || line == "   " + std::string(100, 'p'))
            ++entries;
        else
            EXPECT_EQ(line.find(std::string(10, 'c')), std::string::npos) << line;
    EXPECT_EQ(entries, 400);
}

} // namespace
