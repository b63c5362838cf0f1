// The query tools' content-message snapshot read from a site database in a temporary storage
// folder: what a row becomes, the searches over the snapshot, opening the database read-only,
// and building it only once it succeeds.
#include "tools/query/contentlist/OvkDravinList.h"

#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/notation/MessageFlags.h"
#include "files/storage/StoragePath.h"
#include "foundation/formats/sqlite/CheckedFileVFS.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/tests/ForeignDatabaseShapes.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "testing/BoundedRun.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr MessageFlags leaf = MessageFlag::leaf;
constexpr MessageFlags relevant = MessageFlag::relevant;
constexpr MessageFlags offer = MessageFlag::offer;

UStringRef<UTF8> Ref(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

std::string Text(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// One NOTATION_FILE row: a record of `size` bytes with the flags and id (big-endian, as the
// agent stores them); no value at all (NULL) when `size` is empty.
struct Row {
    std::string site;
    MessageFlags flags;
    std::uint64_t id;
    std::optional<std::size_t> size = 104;
};

std::vector<std::uint8_t> Blob(const Row& row) {
    std::vector<std::uint8_t> bytes(*row.size, 0);
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(row.flags >> (24 - 8 * i));
    for (std::size_t i = 0; i < 8 && 16 + i < bytes.size(); ++i)
        bytes[16 + i] = static_cast<std::uint8_t>(row.id >> (56 - 8 * i));
    return bytes;
}

class OvkDravinListTest : public testing::Test {
protected:
    void SetUp() override {
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(Ref(storage.Path())));
        dataFolder = Text(StoragePath::GetDataLocation().PathRef());
        mkdir(dataFolder.c_str(), 0700);
        database = dataFolder + "/SiteData.db";
    }
    void TearDown() override {
        OvkDravinList::ResetForTesting();
        SiteMapHolder::ReleaseAll();
        StoragePath::Reset();
    }

    static const SiteMap& Site(const std::string& name, std::uint32_t position) {
        return SiteMapHolder::SiteAdded(FileLocation(Ref(name)), Ref(name),
                                        Ref("http://sites.example/" + name), SiteType(), position,
                                        Instant(), Instant(), 0, 0, ConstManyVersionRef(), 0, 0);
    }

    void Database(const std::vector<Row>& rows) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE NOTATION_FILE (Site_Name TEXT, File_Id INTEGER, "
                               "Sequence_Number INTEGER, NotationBuffer BLOB, "
                               "UNIQUE(Site_Name,File_Id,Sequence_Number))",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO NOTATION_FILE VALUES (?, 1, ?, ?)", -1,
                                     &insert, nullptr),
                  SQLITE_OK);
        int sequence = 0;
        for (const Row& row : rows) {
            sqlite3_bind_text(insert, 1, row.site.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, sequence++);
            if (row.size) {
                const std::vector<std::uint8_t> blob = Blob(row);
                sqlite3_bind_blob(insert, 3, blob.data(), static_cast<int>(blob.size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(insert, 3);
            }
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    // Site "a" (first in the list) and "b", with records of every shape.
    void TwoSites() {
        site_a = &Site("a", 0);
        site_b = &Site("b", 1);
        Database({
            {"b", leaf | offer, 10},                 // read after all of a's rows
            {"a", leaf | relevant, 1},               // 0
            {"a", leaf, 2},                          // 1
            {"a", relevant | offer, 3},              // 2: not a leaf
            {"a", leaf | relevant | offer, 4, 103},  // 3: too short: no flags
            {"a", leaf | relevant | offer, 5, 105},  // 4: too long: no flags
            {"a", leaf | relevant, 6, std::nullopt}, // 5: NULL
            {"zzz", leaf | relevant, 7},             // a site that is not subscribed
            {"a", leaf | relevant | offer, 8},       // 6
            {"b", leaf | relevant | offer, 11},
        });
    }

    Testing::TemporaryFolder storage;
    std::string dataFolder;
    std::string database;
    const SiteMap* site_a = nullptr;
    const SiteMap* site_b = nullptr;
};

TEST_F(OvkDravinListTest, RowsAreReadSiteBySiteInListOrder) {
    TwoSites();
    const OvkDravinList& list = OvkDravinList::TheDravinList();
    struct Expected {
        const char* url;
        bool relevant, offer, leaf;
        std::uint64_t id;
    };
    const Expected expected[] = {
        {"http://sites.example/a", true, false, true, 1},
        {"http://sites.example/a", false, false, true, 2},
        {"http://sites.example/a", true, true, false, 3},
        {"http://sites.example/a", false, false, false, 0},
        {"http://sites.example/a", false, false, false, 0},
        {"http://sites.example/a", false, false, false, 0},
        {"http://sites.example/a", true, true, true, 8},
        {"http://sites.example/b", false, true, true, 10},
        {"http://sites.example/b", true, true, true, 11},
    };
    ASSERT_EQ(list.Count(), std::size(expected));
    for (std::size_t i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(Text(list[i].siteUrl.Ref()), expected[i].url) << i;
        EXPECT_EQ(list[i].relevant, expected[i].relevant) << i;
        EXPECT_EQ(list[i].offer, expected[i].offer) << i;
        EXPECT_EQ(list[i].leaf, expected[i].leaf) << i;
        EXPECT_EQ(list[i].contentId, expected[i].id) << i;
    }
    EXPECT_EQ(&OvkDravinList::TheDravinList(), &list);
}

TEST_F(OvkDravinListTest, SearchesFindTheNextMatchingLeafOfTheSite) {
    TwoSites();
    struct Case {
        const char* what;
        bool ofB; // the search is for site b, else for site a
        std::uint32_t start;
        bool relevantOnly, offersOnly;
        std::optional<std::uint32_t> index; // where it is found; none: not found
        std::uint64_t id;
    };
    const Case cases[] = {
        {"first of a", false, 0, false, false, 0, 1},
        {"a from the hit plus one", false, 1, false, false, 1, 2},
        {"non-leaves and bad records skipped", false, 2, false, false, 6, 8},
        {"relevant skips irrelevant leaves", false, 1, true, false, 6, 8},
        {"offers only", false, 0, false, true, 6, 8},
        {"a exhausted", false, 7, false, false, std::nullopt, 0},
        {"b from 0 skips a's records", true, 0, false, false, 7, 10},
        {"relevant of b", true, 0, true, false, 8, 11},
        {"relevant offers of b", true, 0, true, true, 8, 11},
        {"past the end", true, 99, false, false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const SiteMap* site = c.ofB ? site_b : site_a;
        InspectorDravinData data;
        data.index = c.start;
        data.id = 777;
        data.headerSize = 5;
        data.headersUnavailable = true;
        const bool found = OvkGetDravinProperties(site, &data, c.relevantOnly, c.offersOnly);
        ASSERT_EQ(found, c.index.has_value()) << c.what;
        if (!found) {
            EXPECT_EQ(data.index, c.start) << c.what;
            EXPECT_EQ(data.id, 777u) << c.what;
            EXPECT_EQ(data.headerSize, 5u) << c.what;
            continue;
        }
        const SqlDravinData& record = OvkDravinList::TheDravinList()[*c.index];
        EXPECT_EQ(data.index, *c.index) << c.what;
        EXPECT_EQ(data.id, c.id) << c.what;
        EXPECT_EQ(data.relevant, record.relevant) << c.what;
        EXPECT_EQ(data.headerSize, 0u) << c.what;
        EXPECT_FALSE(data.headersUnavailable) << c.what;
        EXPECT_EQ(data.siteName.begin(), record.siteUrl.Ref().begin()) << c.what;
        EXPECT_EQ(Text(data.siteName), Text(site->siteLocator.Ref())) << c.what;
    }
}

TEST_F(OvkDravinListTest, IteratingFromEachHitListsEveryLeafOnce) {
    TwoSites();
    std::vector<std::uint64_t> ids;
    InspectorDravinData record;
    while (OvkGetDravinProperties(site_a, &record, false, false)) {
        ids.push_back(record.id);
        ++record.index;
    }
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 8}));
}

TEST_F(OvkDravinListTest, AbsentSiteOrRecordFindsNothing) {
    TwoSites();
    InspectorDravinData record;
    EXPECT_FALSE(OvkGetDravinProperties(nullptr, &record, false, false));
    EXPECT_FALSE(OvkGetDravinProperties(site_a, nullptr, false, false));
    EXPECT_FALSE(OvkDravinList::ContextGetEvaluatingDravinRelevance());
}

TEST_F(OvkDravinListTest, TheDatabaseIsOnlyRead) {
    TwoSites();
    ASSERT_EQ(chmod(database.c_str(), 0444), 0);
    const std::string before = Testing::ReadWholeFile(database);
    struct stat was {};
    ASSERT_EQ(stat(database.c_str(), &was), 0);

    EXPECT_EQ(OvkDravinList::TheDravinList().Count(), 9u);

    struct stat is {};
    ASSERT_EQ(stat(database.c_str(), &is), 0);
    EXPECT_EQ(is.st_size, was.st_size);
    EXPECT_EQ(is.st_mtim.tv_sec, was.st_mtim.tv_sec);
    EXPECT_EQ(is.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    EXPECT_EQ(is.st_mode & 07777, 0444u);
    EXPECT_EQ(Testing::ReadWholeFile(database), before);
    struct stat journal {};
    EXPECT_NE(stat((database + "-journal").c_str(), &journal), 0);
}

TEST_F(OvkDravinListTest, WithoutADatabaseTheSnapshotIsEmptyAndStaysSo) {
    site_a = &Site("a", 0);
    EXPECT_EQ(OvkDravinList::TheDravinList().Count(), 0u);
    InspectorDravinData record;
    EXPECT_FALSE(OvkGetDravinProperties(site_a, &record, false, false));
    // The snapshot is never refreshed: a database that appears later is not seen.
    Database({{"a", leaf, 1}});
    EXPECT_EQ(OvkDravinList::TheDravinList().Count(), 0u);
    struct stat none {};
    EXPECT_EQ(stat((dataFolder + "/a").c_str(), &none), -1) << "nothing was created";
}

TEST_F(OvkDravinListTest, AFailedBuildKeepsNothingAndTheNextCallReadsAgain) {
    site_a = &Site("a", 0);
    struct Case {
        const char* what;
        const char* content; // null: a database without the table
    };
    for (const Case& c : {Case{"not a database", "this is not an SQLite database file, really"},
                          Case{"no NOTATION_FILE table", nullptr}}) {
        std::remove(database.c_str());
        if (c.content) {
            std::FILE* file = std::fopen(database.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fputs(c.content, file);
            std::fclose(file);
        } else {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE OTHER (x)", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        EXPECT_THROW(OvkDravinList::TheDravinList(), SQLite::Error) << c.what;
        InspectorDravinData record;
        EXPECT_THROW(OvkGetDravinProperties(site_a, &record, false, false), SQLite::Error)
            << c.what;
    }
    std::remove(database.c_str());
    Database({{"a", leaf, 41}});
    InspectorDravinData record;
    ASSERT_TRUE(OvkGetDravinProperties(site_a, &record, false, false));
    EXPECT_EQ(record.id, 41u);
}

// The agent keeps its site database in write-ahead-log mode. Killed, and killed again after its
// next start had rebuilt the database's shared index, it leaves the index's checkpoint marks apart
// with no checkpoint running: the snapshot is read at once all the same, whatever time-out it
// waits with. A log longer than the reader takes fails the build as busy at once.
TEST_F(OvkDravinListTest, ASiteDatabaseLeftByAKilledAgentIsReadWithoutWaiting) {
    TwoSites();
    ForeignShapes::RunAndDie(database, "pragma journal_mode=wal; pragma wal_autocheckpoint=0;"
                                       "update NOTATION_FILE set File_Id = 2");
    ForeignShapes::RunAndDie(database, "select count(*) from NOTATION_FILE");
    const auto count = [] {
        try {
            return std::to_string(OvkDravinList::TheDravinList().Count());
        } catch (const SQLite::Error& error) {
            return std::string(error.what());
        }
    };
    EXPECT_EQ(Testing::AnswerWithin(20, count), "9");
    ASSERT_EQ(
        ::truncate((database + "-wal").c_str(), static_cast<off_t>(SQLite::maxForeignLogBytes + 1)),
        0);
    EXPECT_NE(Testing::AnswerWithin(20, count).find("database is locked"), std::string::npos);
}

} // namespace
