// Log dates (names, banner text, reading names back) and the fixed agent-log lines.
#include "agent/control/log/LogDate.h"
#include "agent/control/log/LogMessage.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "files/storage/StoragePath.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LogDateTest, PrettyNameAndFileNames) {
    EXPECT_EQ(LogDate(5, Month::March, 2024).PrettyName(), "March 5, 2024");
    EXPECT_EQ(LogDate(31, Month::December, 1999).PrettyName(), "December 31, 1999");
    StoragePath::SetStorageLocation(LocationOf("/var/opt/ZELClient"));
    const std::string path = LogDate(5, Month::March, 2024).PathLocation().LibPath().begin();
    EXPECT_EQ(path.substr(path.size() - 13), "/20240305.log");
    const std::string backup =
        LogDate(5, Month::March, 2024).BackupPathLocation().LibPath().begin();
    EXPECT_EQ(backup.substr(backup.size() - 13), "/20240305.bkg");
}

TEST(LogDateTest, DaysBackCrossMonths) {
    Testing::ScopedEnvironment zone("TZ", "UTC");
    const LogDate today;
    const LogDate yesterday(1);
    DateRecord expected = today.Date();
    expected -= 1;
    EXPECT_EQ(yesterday.Date(), expected);
    DateRecord first(1, Month::March, 2023);
    first -= 1;
    EXPECT_EQ(first, DateRecord(28, Month::February, 2023));
}

TEST(LogDateTest, ReadsNamesBack) {
    struct Case {
        const char* name;
        bool isDate;
    };
    const Case cases[] = {
        {"20240305.log", true},  {"20240305.bkg", true},  {"19710101.log", true},
        {"99981231.log", true},  {"20230231.log", true},  {"19701231.log", false},
        {"99990101.log", false}, {"20240005.log", false}, {"20241305.log", false},
        {"20240300.log", false}, {"20240332.log", false}, {"notes.log", false},
        {"2024.log", false},     {"2024030x.log", false}, {"\xff\xfe.log", false},
    };
    for (const Case& c : cases) {
        LogDate date(1, Month::January, 2000);
        EXPECT_EQ(
            LogDate::ConvertFileLocationToLogDate(LocationOf(std::string("/logs/") + c.name), date),
            c.isDate)
            << c.name;
        if (!c.isDate) {
            EXPECT_EQ(date, LogDate(1, Month::January, 2000)) << c.name;
        }
    }
}

struct Site : LogSiteView {
    std::string Name() const override { return "site"; }
    std::string URL() const override { return "http://x/"; }
};

struct Message : LogMessageView {
    const LogSiteView* Site() const override { return &site; }
    std::string Subject() const override { return "subject"; }
    std::uint32_t Id() const override { return 7; }
    struct Site site;
};

struct Sink : LogEntrySink {
    void MakeEntry(const LogSiteView& site, std::string_view text) override {
        entries.push_back(site.Name() + ": " + std::string(text));
    }
    void MakeEntry(const LogMessageView&, std::string_view text) override {
        entries.emplace_back(text);
    }
    std::vector<std::string> entries;
};

TEST(LogMessageTest, UrlPrefixes) {
    struct Case {
        const char* url;
        bool ssl;
        const char* expected;
    };
    const Case cases[] = {
        {"HTTP://a/b", true, "https://a/b"},
        {"https://a", true, "https://a"},
        {"HTTPS://a", false, "http://a"},
        {"http://a", false, "http://a"},
        {"ftp://a", true, "ftp://a"},
        {"http", true, "http"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogMessage::SubstituteUrlPrefix(c.url, c.ssl), c.expected) << c.url;
}

TEST(LogMessageTest, EntryTexts) {
    Sink sink;
    Site site;
    Message message;
    LogMessage::SiteSubscribe(sink, site);
    LogMessage::SuccessfullDownload(sink, site, "http://relay:52311/file", true,
                                    LocationOf("/var/dl/abc"));
    LogMessage::UnsuccessfullDownload(sink, site, "https://r/f", false, LocationOf("/var/dl/abc"));
    struct Case {
        bool relevant, fixed;
        std::uint32_t reason;
    };
    for (const Case& c : std::vector<Case>{{true, false, 0},
                                           {true, false, 3},
                                           {false, true, 0},
                                           {false, false, 0},
                                           {false, false, 1},
                                           {false, false, 2},
                                           {false, false, 3},
                                           {true, false, 4}})
        LogMessage::LocationRelevant(sink, message, c.relevant, c.fixed, c.reason);
    LogMessage::LocationUserRead(sink, message, false);
    LogMessage::LocationDelete(sink, message, false);
    EXPECT_EQ(sink.entries,
              (std::vector<std::string>{"site: Successfully added Dravsite.",
                                        "site: Downloaded 'https://relay:52311/file' as 'abc'",
                                        "site: Failed downloading 'http://r/f' as 'abc'",
                                        "Relevant - ", "Start monitoring action - ", "Fixed - ",
                                        "Not Relevant - ", "Deleted - ", "Restricted - ",
                                        "End monitoring action - ", "UnRead - ", "Restored - "}));
}

} // namespace
