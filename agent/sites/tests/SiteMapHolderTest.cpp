// The site map over a data folder in a temporary storage folder: which folders become entries,
// their order, locator conflicts, and the site locations handed to inspectors.
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/InspectorStoragePath.h"
#include "agent/sites/Site.h"
#include "foundation/core/textview/StdTextViews.h"

#include "files/storage/StoragePath.h"
#include "foundation/formats/sqlite/AutoDatabase.h"
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string name, version, locator;
    int position;
    long long lastDate;
};

class SiteMapHolderTest : public testing::Test {
protected:
    void SetUp() override {
        SiteMapHolder::ResetCheckedForTests();
        SiteMapHolder::SetOpenReadOnlyForTests(false);
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        data = UTF8ToStd(StoragePath::GetDataLocation().PathRef());
        mkdir(data.c_str(), 0700);
    }
    void TearDown() override {
        SiteMapHolder::ReleaseAll();
        SiteMapHolder::SetOpenReadOnlyForTests(false);
        SiteMapHolder::ResetCheckedForTests();
        StoragePath::Reset();
    }

    void Folder(const std::string& name) { mkdir((data + "/" + name).c_str(), 0700); }

    void Database(const std::vector<Row>& rows) {
        SQLite::AutoDatabase db = Site::OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
        for (const Row& row : rows)
            Exec(db, "INSERT INTO SITEDATA_INFO (SiteName, SiteVersion, SiteType, SiteURL, "
                     "Position, Stats_StartDate, Stats_LastDate, CurrentManyVersion) VALUES ('" +
                         row.name + "','" + row.version + "','>Dravin Remote Site','" +
                         row.locator + "'," + std::to_string(row.position) + ",10," +
                         std::to_string(row.lastDate) + ", x'020200000005000000');");
    }

    static void Exec(sqlite3* db, const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }

    bool Exists(const std::string& name) const {
        struct stat status {};
        return stat((data + "/" + name).c_str(), &status) == 0;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const SiteMap* entry = SiteMapHolder::List(); entry != nullptr; entry = entry->next)
            names.push_back(UTF8ToStd(entry->name.Ref()));
        return names;
    }

    Testing::TemporaryFolder storage;
    std::string data;
};

TEST_F(SiteMapHolderTest, ReadsSiteFoldersInPositionAndNameOrder) {
    for (const char* name : {"beta", "alpha", "gamma", "__Global", "nodata", "oldstamp"})
        Folder(name);
    Database({{"beta", ">Version 1.1.8", "http://s/beta%20x", 1, 100},
              {"alpha", ">Version 1.1.7", "http://s/alpha", 1, 100},
              {"gamma", ">Version 1.1.8", "http://s/gamma", 0, 100},
              {"oldstamp", ">Version 1.0.9", "http://s/old", 0, 100},
              {"__Global", ">Version 1.1.8", "http://s/reserved", 0, 100}});
    const std::uint32_t before = SiteMapHolder::GetInstance();
    std::vector<std::string> found;
    // "nodata" has no row and "oldstamp" an unknown stamp: the result is false.
    EXPECT_FALSE(SiteMapHolder::FindAll(
        false, [&](const auto&, const auto& name) { found.push_back(UTF8ToStd(name)); }, nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"gamma", "alpha", "beta"}));
    EXPECT_EQ(found.size(), 3u);
    EXPECT_GE(SiteMapHolder::GetInstance(), before + 3);

    const SiteMap* beta = SiteMapHolder::SearchForSiteName(StdToUTF8Ref("BETA"));
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(UTF8ToStd(beta->siteLocatorDecoded.Ref()), "http://s/beta x");
    EXPECT_EQ(beta->lastDate, Instant(100000000));
    // Without check nothing is deleted.
    struct stat status {};
    EXPECT_EQ(stat((data + "/nodata").c_str(), &status), 0);
}

TEST_F(SiteMapHolderTest, TheLaterGatheredOfTwoFoldersWithOneLocatorWins) {
    Folder("first");
    Folder("second");
    Database({{"first", ">Version 1.1.8", "http://s/same", 0, 200},
              {"second", ">Version 1.1.8", "http://s/same", 0, 100}});
    EXPECT_TRUE(SiteMapHolder::FindAll(true, nullptr, nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"first"}));
    struct stat status {};
    EXPECT_NE(stat((data + "/second").c_str(), &status), 0); // the loser is deleted with check
}

TEST_F(SiteMapHolderTest, WithoutDatabaseOrDataFolderNothingIsLoaded) {
    Folder("site");
    EXPECT_FALSE(SiteMapHolder::FindAll(false, nullptr, nullptr));
    EXPECT_EQ(SiteMapHolder::List(), nullptr);
    StoragePath::Reset();
    EXPECT_FALSE(SiteMapHolder::FindAll(false, nullptr, nullptr));
}

TEST_F(SiteMapHolderTest, RemovingTheCurrentSiteClearsIt) {
    const SiteMap& site = SiteMapHolder::SiteAdded(
        FileLocation(StdToUTF8Ref(data + "/a")), StdToUTF8Ref("a"), StdToUTF8Ref("http://s/a"),
        SiteType(), 0, Instant(), Instant(), 0, 0, ConstManyVersionRef(), 0, 0);
    SiteMapHolder::SetCurrentSite(&site);
    SiteMapHolder::SiteDeleted(StdToUTF8Ref("A"));
    EXPECT_EQ(SiteMapHolder::GetCurrentSite(), nullptr);
    EXPECT_EQ(SiteMapHolder::List(), nullptr);
}

SiteMap& Add(const std::string& name, std::uint32_t position,
             const std::string& locator = std::string()) {
    return SiteMapHolder::SiteAdded(FileLocation(StdToUTF8Ref("/d/" + name)), StdToUTF8Ref(name),
                                    StdToUTF8Ref(locator.empty() ? "http://s/" + name : locator),
                                    SiteType(), position, Instant(1), Instant(2), 0, 0,
                                    ConstManyVersionRef(), 0, 0);
}

TEST_F(SiteMapHolderTest, EntriesAreOrderedByPositionThenByteOrder) {
    Add("two", 2);
    Add("zero", 0);
    Add("one", 1);
    Add("b", 5);
    Add("B2", 5);
    Add("a", 5);
    EXPECT_EQ(Names(), (std::vector<std::string>{"zero", "one", "two", "B2", "a", "b"}));
}

TEST_F(SiteMapHolderTest, AddingTheSameSiteAgain) {
    SiteMap& first = Add("Site", 3, "http://s/site");
    const std::uint32_t before = SiteMapHolder::GetInstance();
    SiteMap& again = Add("SITE", 7, "http://s/site");
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.position, 3u);
    EXPECT_EQ(SiteMapHolder::GetInstance(), before);

    SiteMap& moved = Add("site", 7, "http://s/elsewhere");
    EXPECT_EQ(moved.position, 7u);
    EXPECT_EQ(SiteMapHolder::GetInstance(), before + 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"site"}));
}

TEST_F(SiteMapHolderTest, SettersFollowTheSite) {
    Add("s", 0);
    const ManyVersion version{4, 2};
    SiteMapHolder::SetGatherState(StdToUTF8Ref("S"), Instant(99), 12, version);
    SiteMapHolder::SetStartDate(StdToUTF8Ref("s"), Instant(5));
    SiteMapHolder::SetPublisherRepeat(StdToUTF8Ref("s"), 60);
    SiteMapHolder::SetUserRepeat(StdToUTF8Ref("s"), 120);
    SiteMapHolder::SetScheduleOption(StdToUTF8Ref("s"), 3);
    SiteMapHolder::SetSiteLocator(StdToUTF8Ref("http://s/s"), StdToUTF8Ref("http://t/a%20b"));
    SiteMapHolder::SetStartDate(StdToUTF8Ref("nobody"), Instant(6));
    const SiteMap* site = SiteMapHolder::SearchForSiteLocator(StdToUTF8Ref("http://t/a%20b"));
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->lastDate, Instant(99));
    EXPECT_EQ(site->currentVersion, 12u);
    EXPECT_EQ(site->currentManyVersion[0], 4u);
    EXPECT_EQ(site->currentManyVersion[1], 2u);
    EXPECT_EQ(site->startDate, Instant(5));
    EXPECT_EQ(site->publisherRepeat, 60u);
    EXPECT_EQ(site->userRepeat, 120u);
    EXPECT_EQ(site->scheduleOption, 3u);
    EXPECT_EQ(UTF8ToStd(site->SiteLocatorDecoded()), "http://t/a b");
}

TEST_F(SiteMapHolderTest, OnEqualDatesTheFirstFolderNameWins) {
    Folder("b-site");
    Folder("a-site");
    Database({{"b-site", ">Version 1.1.8", "http://s/same", 0, 100},
              {"a-site", ">Version 1.1.8", "http://s/same", 0, 100}});
    EXPECT_TRUE(SiteMapHolder::FindAll(false, nullptr, nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a-site"}));
    EXPECT_TRUE(Exists("b-site"));
    EXPECT_TRUE(SiteMapHolder::FindAll(true, nullptr, nullptr));
    EXPECT_FALSE(Exists("b-site"));
    EXPECT_TRUE(Exists("a-site"));
}

// A legacy site data file with the given stamp.
std::string LegacyFile(const std::string& stamp, const std::string& manyVersion) {
    const auto record = [](const std::string& text) {
        const std::uint32_t count = static_cast<std::uint32_t>(text.size() + 1);
        std::string out = "[";
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>(count >> shift));
        return out + "]" + text + '\0';
    };
    const auto u32 = [](std::uint32_t value) {
        std::string out;
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>(value >> shift));
        return out;
    };
    std::string file = record(">Morvane Site Data File") + record(stamp) +
                       record(">Operator Action Site:3:ops") + record("http://s/legacy") + u32(4) +
                       record("reply@x") + u32(10) + u32(20) + u32(30) + u32(2) + u32(3600) +
                       u32(7200) + u32(17);
    if (!manyVersion.empty()) file += record(manyVersion);
    return file + "trailing data that is never read";
}

TEST_F(SiteMapHolderTest, LegacySiteDataFiles) {
    const struct {
        std::string stamp, manyVersion;
        std::uint32_t first, second;
    } cases[] = {{">Version 1.0.9", "", 0, 0}, {">Version 1.1.0", "3,7", 3, 7}};
    for (const auto& c : cases) {
        SiteMapHolder::SiteValues values;
        const std::string file = LegacyFile(c.stamp, c.manyVersion);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
        ASSERT_TRUE(
            SiteMapHolder::ReadLegacySiteData(ConstData(bytes, bytes + file.size()), values))
            << c.stamp;
        EXPECT_EQ(UTF8ToStd(values.locator.Ref()), "http://s/legacy");
        EXPECT_EQ(values.siteType.GetSequenceNumber(), 3u);
        EXPECT_EQ(values.position, 4u);
        EXPECT_EQ(values.startDate, Instant(10000000));
        EXPECT_EQ(values.lastDate, Instant(20000000));
        EXPECT_EQ(values.option, 2u);
        EXPECT_EQ(values.userRepeat, 3600u);
        EXPECT_EQ(values.publisherRepeat, 7200u);
        EXPECT_EQ(values.currentVersion, 17u);
        EXPECT_EQ(values.manyVersion[0], c.first);
        EXPECT_EQ(values.manyVersion[1], c.second);
    }
    const std::string file = LegacyFile(">Version 1.1.0", "3,7");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    SiteMapHolder::SiteValues values;
    for (std::size_t cut = 0; cut < file.size() - 32; ++cut)
        EXPECT_FALSE(SiteMapHolder::ReadLegacySiteData(ConstData(bytes, bytes + cut), values))
            << cut;
    const std::string wrongStamp = LegacyFile(">Version 1.1.7", "");
    const auto* wrong = reinterpret_cast<const std::uint8_t*>(wrongStamp.data());
    EXPECT_FALSE(
        SiteMapHolder::ReadLegacySiteData(ConstData(wrong, wrong + wrongStamp.size()), values));
}

void WriteFile(const std::string& path, const std::string& content) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
}

TEST_F(SiteMapHolderTest, RowStampsDecideBeforeLegacyFiles) {
    for (const char* name : {"stamped116", "legacyonly"}) {
        Folder(name);
        mkdir((data + "/" + name + "/__Local").c_str(), 0700);
        WriteFile(data + "/" + name + "/__Local/SiteData", LegacyFile(">Version 1.1.0", "1,2"));
    }
    Database({{"stamped116", ">Version 1.1.6", "http://s/x", 0, 100}});
    EXPECT_FALSE(SiteMapHolder::FindAll(false, nullptr, nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"legacyonly"}));
    EXPECT_EQ(SiteMapHolder::List()->currentManyVersion[1], 2u);
}

struct LogLine {
    std::string category, message;
    std::uint32_t level;
    bool operator==(const LogLine&) const = default;
};

SiteMapHolder::LogCallback Collect(std::vector<LogLine>& lines) {
    return [&lines](const UStringRef<UTF8>& category, const UStringRef<UTF8>& message,
                    std::uint32_t level) {
        lines.push_back({UTF8ToStd(category), UTF8ToStd(message), level});
    };
}

TEST_F(SiteMapHolderTest, CheckPassesAndCleansUp) {
    Folder("kept");
    Database({{"kept", ">Version 1.1.8", "http://s/kept", 0, 100},
              {"gone", ">Version 1.1.8", "http://s/gone", 0, 100}});
    {
        SQLite::AutoDatabase db = Site::OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
        for (const char* table : {"MESSAGEFILE_INFO", "NOTATION_FILE", "SIDELINED_STATE"})
            for (const char* site : {"kept", "gone"})
                Exec(db, std::string("INSERT INTO ") + table + " (Site_Name, File_Id) VALUES ('" +
                             site + "', 1);");
    }
    std::vector<LogLine> lines;
    EXPECT_TRUE(SiteMapHolder::FindAll(true, nullptr, Collect(lines)));
    EXPECT_TRUE(SiteMapHolder::IsSiteDataDbChecked());
    EXPECT_EQ(lines, (std::vector<LogLine>{{"SiteDataDb", "File check OK.", 1000}}));
    SQLite::AutoDatabase db = Site::OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
    for (const char* table : {"MESSAGEFILE_INFO", "NOTATION_FILE", "SIDELINED_STATE"}) {
        const std::string sql = std::string("SELECT group_concat(Site_Name) FROM ") + table;
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "kept");
        sqlite3_finalize(statement);
    }
}

TEST_F(SiteMapHolderTest, ACorruptDatabaseIsMovedAside) {
    Folder("site");
    WriteFile(data + "/SiteData.db", std::string(4096, 'x'));
    std::vector<LogLine> lines;
    EXPECT_FALSE(SiteMapHolder::FindAll(true, nullptr, Collect(lines)));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], (LogLine{"SiteDataDb", "File corrupted: reset it.", 2}));
    EXPECT_EQ(lines[1].message, "quick_check result: file is not a database.");
    EXPECT_EQ(lines[2], (LogLine{"MessageLoadSiteFailed", "site", 2}));
    EXPECT_FALSE(Exists("SiteData.db"));
    EXPECT_TRUE(Exists("SiteData.db.bak"));
    EXPECT_FALSE(SiteMapHolder::IsSiteDataDbChecked());
}

// A database the agent cannot write is no reason to drop the sites: no folder is deleted, the
// rows stay, the file stays where it is.
TEST_F(SiteMapHolderTest, AReadOnlyDatabaseLosesNothing) {
    Folder("site");
    Folder("unread");
    Database({{"site", ">Version 1.1.8", "http://s/site", 0, 100},
              {"other", ">Version 1.1.8", "http://s/other", 0, 100}});
    SiteMapHolder::SetOpenReadOnlyForTests(true);
    std::vector<LogLine> lines;
    EXPECT_FALSE(SiteMapHolder::FindAll(true, nullptr, Collect(lines)));
    EXPECT_TRUE(Exists("site"));
    EXPECT_TRUE(Exists("unread"));
    EXPECT_TRUE(Exists("SiteData.db"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].category, "SiteDataDb");
    EXPECT_EQ(lines[0].level, 2u);
    SiteMapHolder::SetOpenReadOnlyForTests(false);
    SQLite::AutoDatabase db = Site::OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM SITEDATA_INFO", -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 2);
    sqlite3_finalize(statement);
}

// A database that cannot be opened for another reason than corruption (here a folder stands in
// its place) is logged and left alone: no reset, and no folder is deleted in that pass.
TEST_F(SiteMapHolderTest, AnUnopenableDatabaseIsNotReset) {
    Folder("site");
    Folder("SiteData.db");
    std::vector<LogLine> lines;
    EXPECT_FALSE(SiteMapHolder::FindAll(true, nullptr, Collect(lines)));
    EXPECT_TRUE(Exists("site"));
    EXPECT_TRUE(Exists("SiteData.db"));
    EXPECT_FALSE(Exists("SiteData.db.bak"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].category, "SiteDataDb");
    EXPECT_EQ(lines[0].level, 2u);
    EXPECT_EQ(lines[0].message.rfind("Error while accessing the SQLite DB: ", 0), 0u);
}

// The clean-up rewrites the file (VACUUM) while another process reads it: the reader sees the
// kept site's row throughout, and both finish without an error.
TEST_F(SiteMapHolderTest, CleanUpWhileAnotherProcessReads) {
    Folder("kept");
    std::vector<Row> rows = {{"kept", ">Version 1.1.8", "http://s/kept", 0, 100}};
    for (int i = 0; i < 200; ++i)
        rows.push_back({"gone" + std::to_string(i), ">Version 1.1.8", "http://s/g", 0, 1});
    Database(rows);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        try {
            SQLite::AutoDatabase db = Site::OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
            (void)!write(ready[1], "x", 1);
            for (int i = 0; i < 300 && status == 0; ++i) {
                sqlite3_stmt* statement = nullptr;
                if (sqlite3_prepare_v2(db,
                                       "SELECT COUNT(*) FROM SITEDATA_INFO WHERE SiteName = "
                                       "'kept'",
                                       -1, &statement, nullptr) != SQLITE_OK ||
                    sqlite3_step(statement) != SQLITE_ROW || sqlite3_column_int(statement, 0) != 1)
                    status = 1;
                sqlite3_finalize(statement);
            }
        } catch (...) {
            status = 2;
        }
        _exit(status);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_TRUE(SiteMapHolder::FindAll(true, nullptr, nullptr));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    SQLite::AutoDatabase db = Site::OpenSiteDataDb(StoragePath::GetSiteDataDbLocation());
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM SITEDATA_INFO", -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    sqlite3_finalize(statement);
}

// A database whose rows cannot be read (a table of an unknown layout) counts as failing: the
// folders stay and the rows of the sites not read are not cleaned up.
TEST_F(SiteMapHolderTest, AnUnreadableTableLosesNothing) {
    Folder("site");
    {
        SQLite::AutoDatabase db = OpenSQLiteDatabase(StoragePath::GetSiteDataDbLocation());
        Exec(db, "CREATE TABLE SITEDATA_INFO (SiteName TEXT, SiteVersion TEXT);"
                 "INSERT INTO SITEDATA_INFO VALUES ('site', '>Version 1.1.8');");
    }
    std::vector<LogLine> lines;
    EXPECT_FALSE(SiteMapHolder::FindAll(true, nullptr, Collect(lines)));
    EXPECT_TRUE(Exists("site"));
    SQLite::AutoDatabase db = OpenSQLiteDatabase(StoragePath::GetSiteDataDbLocation());
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM SITEDATA_INFO", -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    sqlite3_finalize(statement);
}

TEST_F(SiteMapHolderTest, AllowedSites) {
    Database({});
    std::set<URL> previous;
    SiteMapHolder::RefreshAllowedSites(
        {URL(StdToUTF8Ref("http://a/")), URL(StdToUTF8Ref("http://b/"))}, previous);
    EXPECT_TRUE(previous.empty());
    SiteMapHolder::RefreshAllowedSites({URL(StdToUTF8Ref("http://c/"))}, previous);
    EXPECT_EQ(previous,
              (std::set<URL>{URL(StdToUTF8Ref("http://a/")), URL(StdToUTF8Ref("http://b/"))}));
    SiteMapHolder::RefreshAllowedSites({}, previous);
    EXPECT_EQ(previous, (std::set<URL>{URL(StdToUTF8Ref("http://c/"))}));
    SiteMapHolder::SetOpenReadOnlyForTests(true);
    EXPECT_ANY_THROW(SiteMapHolder::RefreshAllowedSites({}, previous));
}

TEST_F(SiteMapHolderTest, WithoutADatabaseFileOnlyLegacyFilesAreRead) {
    Folder("legacy");
    mkdir((data + "/legacy/__Local").c_str(), 0700);
    WriteFile(data + "/legacy/__Local/SiteData", LegacyFile(">Version 1.0.9", ""));
    std::vector<LogLine> lines;
    EXPECT_TRUE(SiteMapHolder::FindAll(true, nullptr, Collect(lines)));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"legacy"}));
    EXPECT_FALSE(Exists("SiteData.db"));
}

FileLocation* Make(const FileLocation& folder, const UStringRef<UTF8>& child) {
    return new FileLocation(folder.Child(child));
}

TEST_F(SiteMapHolderTest, InspectorLocationsAreBuiltByTheMaker) {
    const SiteMap& site = SiteMapHolder::SiteAdded(
        FileLocation(StdToUTF8Ref(data + "/s")), StdToUTF8Ref("s"), StdToUTF8Ref("http://s/s"),
        SiteType(), 0, Instant(), Instant(), 0, 0, ConstManyVersionRef(), 0, 0);
    const auto check = [](FileLocation* made, const std::string& expected) {
        EXPECT_EQ(UTF8ToStd(made->PathRef()), expected);
        delete made;
    };
    check(InspectorStoragePath::InspectorSiteAdviceLocation(&Make, StdToUTF8Ref("s")), data + "/s");
    check(InspectorStoragePath::InspectorSiteDataLocation(&Make,
                                                          FileLocation(StdToUTF8Ref(data + "/s"))),
          data + "/s/__Local");
    check(InspectorStoragePath::InspectorProfileLocation(&Make, site),
          data + "/s/__Local/SiteVars");
    check(InspectorStoragePath::InspectorProfileFileLocation(&Make, site), data + "/s/Profile.htm");
}

} // namespace
