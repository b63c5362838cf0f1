// The site map over a data folder in a temporary storage folder: which folders become entries,
// their order, locator conflicts, and the site locations handed to inspectors.
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/InspectorStoragePath.h"

#include "files/storage/StoragePath.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

UStringRef<UTF8> Ref(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

std::string Text(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

struct Row {
    std::string name, version, locator;
    int position;
    long long lastDate;
};

class SiteMapHolderTest : public testing::Test {
protected:
    void SetUp() override {
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(Ref(storage.Path())));
        data = Text(StoragePath::GetDataLocation().PathRef());
        mkdir(data.c_str(), 0700);
    }
    void TearDown() override {
        SiteMapHolder::ReleaseAll();
        StoragePath::Reset();
    }

    void Folder(const std::string& name) { mkdir((data + "/" + name).c_str(), 0700); }

    void Database(const std::vector<Row>& rows) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data + "/SiteData.db").c_str(), &db), SQLITE_OK);
        std::string sql = "CREATE TABLE SITEDATA_INFO (SiteName TEXT, SiteVersion TEXT, SiteType "
                          "TEXT, SiteURL TEXT, Position INTEGER, Stats_StartDate INTEGER, "
                          "Stats_LastDate INTEGER);";
        for (const Row& row : rows)
            sql += "INSERT INTO SITEDATA_INFO VALUES ('" + row.name + "','" + row.version +
                   "','ExternalSite','" + row.locator + "'," + std::to_string(row.position) +
                   ",10," + std::to_string(row.lastDate) + ");";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const SiteMap* entry = SiteMapHolder::List(); entry != nullptr; entry = entry->next)
            names.push_back(Text(entry->name.Ref()));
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
        false, [&](const auto&, const auto& name) { found.push_back(Text(name)); }, nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"gamma", "alpha", "beta"}));
    EXPECT_EQ(found.size(), 3u);
    EXPECT_GE(SiteMapHolder::GetInstance(), before + 3);

    const SiteMap* beta = SiteMapHolder::SearchForSiteName(Ref("BETA"));
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(Text(beta->siteLocatorDecoded.Ref()), "http://s/beta x");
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
    const SiteMap& site = SiteMapHolder::SiteAdded(FileLocation(Ref(data + "/a")), Ref("a"),
                                                   Ref("http://s/a"), SiteType(), 0, Instant(),
                                                   Instant(), 0, 0, ConstManyVersionRef(), 0, 0);
    SiteMapHolder::SetCurrentSite(&site);
    SiteMapHolder::SiteDeleted(Ref("A"));
    EXPECT_EQ(SiteMapHolder::GetCurrentSite(), nullptr);
    EXPECT_EQ(SiteMapHolder::List(), nullptr);
}

FileLocation* Make(const FileLocation& folder, const UStringRef<UTF8>& child) {
    return new FileLocation(folder.Child(child));
}

TEST_F(SiteMapHolderTest, InspectorLocationsAreBuiltByTheMaker) {
    const SiteMap& site = SiteMapHolder::SiteAdded(FileLocation(Ref(data + "/s")), Ref("s"),
                                                   Ref("http://s/s"), SiteType(), 0, Instant(),
                                                   Instant(), 0, 0, ConstManyVersionRef(), 0, 0);
    const auto check = [](FileLocation* made, const std::string& expected) {
        EXPECT_EQ(Text(made->PathRef()), expected);
        delete made;
    };
    check(InspectorStoragePath::InspectorSiteAdviceLocation(&Make, Ref("s")), data + "/s");
    check(InspectorStoragePath::InspectorSiteDataLocation(&Make, FileLocation(Ref(data + "/s"))),
          data + "/s/__Local");
    check(InspectorStoragePath::InspectorProfileLocation(&Make, site),
          data + "/s/__Local/SiteVars");
    check(InspectorStoragePath::InspectorProfileFileLocation(&Make, site), data + "/s/Profile.htm");
}

} // namespace
