// The site object: the list's order and lookups, the folders a site makes and the scratch files
// it removes when it dies, its gather state and statistics, its locator, its content files and
// deleting a site for good; under the C and C.UTF-8 locales.
#include "agent/sites/Site.h"
#include "agent/sites/content/tests/NotationFileDouble.h"

#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/tests/SiteTestFiles.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using SiteTestFiles::Exists;
using SiteTestFiles::PathOf;
using SiteTestFiles::Text;

std::uint32_t Mode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

void Touch(const std::string& path) {
    std::ofstream(path) << "x";
}

class SiteObject : public testing::TestWithParam<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam())) << GetParam();
        oldMask = ::umask(022);
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        ::mkdir(StoragePath::GetDataLocation().LibPath().begin(), 0700);
        advice = std::make_unique<ContentAdviceList>();
        AdviceList::Install(advice.get());
    }
    void TearDown() override {
        Site::DestroyAll();
        Site::SetDeletionSeamForTests({});
        advice.reset();
        AdviceList::Install(nullptr);
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        StoragePath::Reset();
        ::umask(oldMask);
    }

    static Site* Create(const std::string& name, const SiteType& type = SiteType(),
                        const std::string& locator = "") {
        const std::string url =
            locator.empty() ? "http://relay:52311/cgi-bin/sites/" + name : locator;
        return Site::CreateSite(type, URL(StdToUTF8Ref(url)), StdToUTF8Ref(name), U8("a@b"));
    }
    static std::vector<std::string> Listed() {
        std::vector<std::string> names;
        for (Site* site = Site::m_list; site; site = site->Next())
            names.push_back(Text(site->Name()));
        return names;
    }
    std::string SiteFolder(const std::string& name) const {
        return PathOf(StoragePath::SiteAdviceLocation(StdToUTF8Ref(name)));
    }

    static SiteType Mailbox() { return SiteType(false, 0, U8(""), U8(""), true); }

    Testing::TemporaryFolder storage;
    std::unique_ptr<ContentAdviceList> advice;
    mode_t oldMask = 022;
};

TEST_P(SiteObject, TheListPutsMailboxSitesFirstThenByteOrder) {
    const std::vector<std::vector<std::string>> orders = {
        {"MailboxSite_1", "actionsite", "CustomSite_A"},
        {"actionsite", "CustomSite_A", "MailboxSite_1"},
        {"CustomSite_A", "MailboxSite_1", "actionsite"},
        {"actionsite", "MailboxSite_1", "CustomSite_A"},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0] + ", " + order[1] + ", " + order[2]);
        for (const std::string& name : order)
            ASSERT_NE(Create(name), nullptr);
        EXPECT_EQ(Listed(),
                  (std::vector<std::string>{"MailboxSite_1", "CustomSite_A", "actionsite"}));
        EXPECT_EQ(Site::Count(), 3u);
        Site::DestroyAll();
        SiteMapHolder::ReleaseAll();
    }

    // Of two mailbox names the later one goes first; a name with a UTF-8 letter sorts by bytes.
    for (const char* name : {"zeta\xC3\xA9", "mailboxsite_a", "alpha", "MAILBOXSITE_B"})
        ASSERT_NE(Create(name), nullptr);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"MAILBOXSITE_B", "mailboxsite_a", "alpha",
                                                  "zeta\xC3\xA9"}));
}

TEST_P(SiteObject, NamesAreUniqueWithoutCase) {
    Site* site = Create("ActionSite");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(Create("ACTIONSITE"), nullptr);
    EXPECT_EQ(Create(""), nullptr);
    EXPECT_EQ(Site::Count(), 1u);
    EXPECT_FALSE(Site::SiteNameAvailable(U8("actionsite")));
    EXPECT_FALSE(Site::SiteNameAvailable(U8("")));
    EXPECT_TRUE(Site::SiteNameAvailable(U8("other")));

    EXPECT_EQ(Site::FindSiteWithName(U8("aCtIoNsItE")), site);
    EXPECT_EQ(Site::FindSiteWithName(U8("other")), nullptr);
    EXPECT_EQ(Site::FindSite(URL(U8("http://relay:52311/cgi-bin/sites/ActionSite"))), site);
    EXPECT_EQ(Site::FindSite(URL(U8("http://relay:52311/cgi-bin/sites/other"))), nullptr);
    EXPECT_EQ(Site::FindMailboxSite(), nullptr);
    Site* mailbox = Create("mailboxsite", Mailbox());
    EXPECT_EQ(Site::FindMailboxSite(), mailbox);
}

// A site whose folders cannot be made is not listed, has no site-map entry and leaves no scratch
// folder behind. (The file layer retries for ten seconds first: run under one locale only.)
TEST_P(SiteObject, AFailedCreationLeavesNothingListed) {
    if (std::string(GetParam()) != "C") GTEST_SKIP() << "no text in this path; run once";
    Site* before = Create("before");
    // A plain file where the gather folder "Get" should be, after "Tmp" was made.
    ASSERT_EQ(::mkdir(SiteFolder("blocked").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((SiteFolder("blocked") + "/__Local").c_str(), 0755), 0);
    std::ofstream(SiteFolder("blocked") + "/__Local/Get") << "in the way";
    EXPECT_ANY_THROW(Create("blocked"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"before"}));
    EXPECT_EQ(Site::m_list, before);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName(U8("blocked")), nullptr);
    EXPECT_FALSE(Exists(SiteFolder("blocked") + "/__Local/Tmp"));
    EXPECT_FALSE(Exists(SiteFolder("blocked") + "/__Download"));
    EXPECT_NE(Create("after"), nullptr);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"after", "before"}));
}

TEST_P(SiteObject, FoldersAndSiteMapEntry) {
    Site* site = Create("plain");
    Site* mailbox = Create("mailboxsite_7", Mailbox());
    ASSERT_TRUE(site && mailbox);
    EXPECT_TRUE(site->m_newSiteFolder);
    EXPECT_TRUE(site->m_changed);
    for (const char* folder : {"", "/__Local", "/__Local/Tmp", "/__Local/Get", "/__Download"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(Mode(SiteFolder("plain") + folder), 0755u);
        EXPECT_EQ(Mode(SiteFolder("mailboxsite_7") + folder), 0700u);
    }
    const SiteMap* entry = SiteMapHolder::SearchForSiteName(U8("plain"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(site->m_siteMap, entry);
    EXPECT_EQ(Text(entry->siteLocator.Ref()), "http://relay:52311/cgi-bin/sites/plain");

    // A site made again over the folder it left behind finds the folder there.
    Site::DestroyAll();
    SiteMapHolder::ReleaseAll();
    EXPECT_FALSE(Create("plain")->m_newSiteFolder);
}

// What actions run from the site folder is written by root alone: under umask 0 the folders lose
// group and other write, and a download folder that was there already, open to all, is closed.
TEST_P(SiteObject, TheSiteAndItsDownloadFolderAreWritableByTheirOwnerOnly) {
    ::umask(0);
    const std::string folder = SiteFolder("plain");
    std::filesystem::create_directories(folder + "/__Download");
    ::chmod(folder.c_str(), 0777);
    ::chmod((folder + "/__Download").c_str(), 0777);
    ASSERT_NE(Create("plain"), nullptr);
    EXPECT_EQ(Mode(folder), 0755u);
    EXPECT_EQ(Mode(folder + "/__Download"), 0755u);
    struct stat status {};
    ASSERT_EQ(::stat((folder + "/__Download").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ::geteuid());
    for (const char* inside : {"/__Local", "/__Local/Tmp", "/__Local/Get"})
        EXPECT_EQ(Mode(folder + inside) & 022, 0u) << inside;
    ASSERT_NE(Create("mailboxsite_7", Mailbox()), nullptr);
    EXPECT_EQ(Mode(SiteFolder("mailboxsite_7") + "/__Download"), 0700u)
        << "a mailbox stays private";
}

TEST_P(SiteObject, StatusTextGoesToTheInstalledCallback) {
    Site* site = Create("shown");
    site->SetStatusText();
    const Site* shown = nullptr;
    std::uint32_t failures = 0;
    Site::SetInterfaceHooks({[&](const Site& s, const SiteStatistics& statistics) {
                                 shown = &s;
                                 failures = statistics.failuresCount;
                             },
                             nullptr});
    site->m_statistics.failuresCount = 3;
    site->SetStatusText();
    Site::SetInterfaceHooks({});
    EXPECT_EQ(shown, site);
    EXPECT_EQ(failures, 3u);
}

TEST_P(SiteObject, SiteTagIsWhatFollowsTheLastSlash) {
    const struct {
        const char* locator;
        const char* tag;
    } cases[] = {
        {"http://relay:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite", "actionsite"},
        {"http://relay:52311/sites/", ""},
        {"http://h/caf%C3%A9", "caf%C3%A9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locator);
        Site* site = Create("tagged", SiteType(), c.locator);
        EXPECT_EQ(Text(site->SiteTag()), c.tag);
        Site::DeleteSite(*site);
    }
    Site* bare = Create("bare", SiteType(), "no-slash-at-all");
    EXPECT_THROW(bare->SiteTag(), BadSiteURL);
}

TEST_P(SiteObject, BadDates) {
    const struct {
        std::uint64_t seconds;
        bool bad;
    } cases[] = {{0, false},
                 {1, true},
                 {883007999, true},
                 {883008000, false},
                 {0xFFFFFFFFFFFFFFFFULL, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Site::IsBadDate(c.seconds), c.bad) << c.seconds;
}

TEST_P(SiteObject, GatherStateAndStatistics) {
    Site* site = Create("gathered");
    site->m_statistics.lastDate = Instant(5000000);
    site->m_requestedVersion = 44;
    site->m_requestedByManyVersion = true;
    site->m_currentVersion = 9;
    site->m_changed = false;

    site->FinishedSync(false);
    site->FinishedSync(false);
    EXPECT_EQ(site->m_statistics.failuresCount, 2u);
    EXPECT_FALSE(site->m_statistics.lastStatus);
    EXPECT_EQ(site->m_statistics.lastDate.Microseconds(), 5000000);
    EXPECT_EQ(site->m_requestedVersion, 44u);
    EXPECT_TRUE(site->m_changed);

    site->m_statistics.skipGatheringCount = 3;
    const Instant before = Instant::Now();
    site->FinishedSync(true);
    EXPECT_EQ(site->m_statistics.failuresCount, 0u);
    EXPECT_EQ(site->m_statistics.skipGatheringCount, 0u);
    EXPECT_TRUE(site->m_statistics.lastStatus);
    EXPECT_GE(site->m_statistics.lastDate.Microseconds(), before.Microseconds());
    EXPECT_EQ(site->m_requestedVersion, 0u);
    EXPECT_FALSE(site->m_requestedByManyVersion);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName(U8("gathered"))->lastDate.Microseconds(),
              site->m_statistics.lastDate.Microseconds());
    EXPECT_EQ(SiteMapHolder::SearchForSiteName(U8("gathered"))->currentVersion, 9u);

    site->m_changed = false;
    site->SetActionAfterGather(0x2);
    site->SetActionAfterGather(0x4);
    EXPECT_EQ(site->m_afterGatherActions, 0x6u);
    site->SetActionAfterGather(0);
    EXPECT_EQ(site->m_afterGatherActions, 0u);
    EXPECT_FALSE(site->m_changed);

    site->m_statistics.totalEvaluationTime = 900;
    site->m_statistics.numberOfEvaluations = 3;
    site->ResetStatistics();
    EXPECT_EQ(site->m_statistics.totalEvaluationTime, 300);
    EXPECT_EQ(site->m_statistics.numberOfEvaluations, 1u);
    EXPECT_TRUE(site->m_changed);
    site->m_statistics.totalEvaluationTime = -900;
    site->m_statistics.numberOfEvaluations = 0;
    site->ResetStatistics();
    EXPECT_EQ(site->m_statistics.totalEvaluationTime, -900);
    EXPECT_EQ(site->m_statistics.numberOfEvaluations, 1u);

    site->m_statistics.lastScheduled = Instant(77);
    site->m_statistics.failuresCount = 4;
    site->MarkForAutomaticGather();
    EXPECT_EQ(site->m_statistics.lastScheduled.Microseconds(), 0);
    EXPECT_EQ(site->m_statistics.failuresCount, 0u);
    EXPECT_GE(site->m_gatherDueTime.Microseconds(), before.Microseconds());
}

TEST_P(SiteObject, SetVersionInfoZeroesThePartsNotGiven) {
    Site* site = Create("versioned");
    for (std::size_t i = 0; i < 128; ++i)
        site->m_currentManyVersion[i] = 7;
    site->m_changed = false;
    const ManyVersion given{1, 2};
    site->SetVersionInfo(12, ConstManyVersionRef(given.Ref().begin(), given.Ref().begin() + 2));
    EXPECT_EQ(site->m_currentVersion, 12u);
    EXPECT_EQ(site->m_currentManyVersion[0], 1u);
    EXPECT_EQ(site->m_currentManyVersion[1], 2u);
    for (std::size_t i = 2; i < 128; ++i)
        ASSERT_EQ(site->m_currentManyVersion[i], 0u) << i;
    EXPECT_TRUE(site->m_changed);
    const SiteMap* entry = SiteMapHolder::SearchForSiteName(U8("versioned"));
    EXPECT_EQ(entry->currentVersion, 12u);
    EXPECT_TRUE(entry->currentManyVersion.Ref() == given.Ref());
}

TEST_P(SiteObject, SettersTellTheSiteMap) {
    Site* site = Create("scheduled");
    site->m_changed = false;
    site->SetPublisherRepeat(600);
    site->SetUserRepeat(700);
    site->SetScheduleOption(3);
    const SiteMap* entry = SiteMapHolder::SearchForSiteName(U8("scheduled"));
    EXPECT_EQ(entry->publisherRepeat, 600u);
    EXPECT_EQ(entry->userRepeat, 700u);
    EXPECT_EQ(entry->scheduleOption, 3u);
    EXPECT_EQ(site->m_publisherRepeat, 600u);
    EXPECT_EQ(site->m_userRepeat, 700u);
    EXPECT_EQ(site->m_scheduleOption, 3u);
    EXPECT_TRUE(site->m_changed);
}

// The decoded locator follows the locator: a new locator is decoded afresh.
TEST_P(SiteObject, SetSiteLocatorRenewsTheDecodedLocator) {
    Site* site = Create("moved", SiteType(), "http://old/sites/a%20b");
    EXPECT_EQ(Text(site->SiteLocatorDecoded()), "http://old/sites/a b");
    site->m_changed = false;
    site->SetSiteLocator(URL(U8("http://new/sites/%C3%A9t%C3%A9")));
    EXPECT_TRUE(site->m_changed);
    EXPECT_EQ(Text(site->m_siteLocator.UText()), "http://new/sites/%C3%A9t%C3%A9");
    EXPECT_EQ(Text(site->SiteLocatorDecoded()), "http://new/sites/\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Text(SiteMapHolder::SearchForSiteName(U8("moved"))->siteLocator.Ref()),
              "http://new/sites/%C3%A9t%C3%A9");
}

TEST_P(SiteObject, ContentFiles) {
    Site* site = Create("content");
    const FileLocation first(StdToUTF8Ref(SiteFolder("content") + "/a.zqv"));
    const FileLocation second(StdToUTF8Ref(SiteFolder("content") + "/b.zqv"));
    site->m_changed = false;
    MessageFile* a = site->AddMessageFile(first);
    MessageFile* b = site->AddMessageFile(second);
    EXPECT_TRUE(site->m_changed);
    // Two messages of a, as reading the file leaves them.
    a->SetFileMissing(false);
    advice->StartFile(*a);
    for (std::uint32_t index = 0; index < 2; ++index) {
        advice->AdviceStart(*a, index, index, NewAdvice());
        advice->AdviceEnd(index, 10, MessageFlag::leaf);
    }
    a->SetFileMissing(true);
    EXPECT_EQ(site->MessageFileCount(), 2u);
    EXPECT_EQ(site->FindMessageFile(second), b);
    EXPECT_EQ(site->FindMessageFile(FileLocation(StdToUTF8Ref(SiteFolder("content") + "/c"))),
              nullptr);
    // New files are missing until read; a side-lined one does not count.
    EXPECT_EQ(site->FileMissingCount(), 2u);
    a->SetFileMissing(false);
    EXPECT_EQ(site->FileMissingCount(), 1u);
    a->SetFileMissing(true);
    a->SetSideLined(true);
    EXPECT_EQ(site->FileMissingCount(), 1u);

    b->SetId(5);
    site->m_changed = false;
    site->DeleteMessageFile(b);
    site->AddDeletedMessageFile(9);
    EXPECT_TRUE(site->m_changed);
    EXPECT_EQ(site->m_deletedFileIds, (std::vector<std::uint32_t>{5, 9}));
    EXPECT_EQ(site->MessageFileCount(), 1u);

    site->InternalizeLocation();
    EXPECT_EQ(Text(site->m_siteLocator.UText()), "file://" + SiteFolder("content") + "/a.zqv");

    a->SetFileMissing(false);
    const std::uint32_t changes = advice->ChangeCount();
    delete site;
    // The site's messages left the list with it.
    EXPECT_EQ(advice->Count(), 0u);
    EXPECT_EQ(advice->ChangeCount(), changes + 1);
}

// Destruction keeps the content and "__Local" and removes "Tmp", "__Download" and the reserved
// HTML files; one file that cannot be deleted stops nothing else.
TEST_P(SiteObject, DestructionEmptiesTheScratchFolders) {
    for (const bool failOne : {false, true}) {
        SCOPED_TRACE(failOne ? "with an undeletable file" : "all deletable");
        Site* site = Create("dying");
        const std::string folder = SiteFolder("dying");
        Touch(folder + "/content.zqv");
        Touch(folder + "/__Local/Masthead");
        Touch(folder + "/__Local/Tmp/n1");
        Touch(folder + "/__Local/Tmp/n2");
        Touch(folder + "/__Download/part");
        Touch(folder + "/__3.htm");
        Touch(folder + "/__okay.htm");
        Touch(folder + "/page.htm");
        if (failOne) {
            Site::SetDeletionSeamForTests([&](const FileLocation& location) {
                if (PathOf(location) == folder + "/__Local/Tmp/n1")
                    throw std::runtime_error("undeletable");
            });
        }
        delete site;
        EXPECT_EQ(Site::m_list, nullptr);
        EXPECT_TRUE(Exists(folder + "/content.zqv"));
        EXPECT_TRUE(Exists(folder + "/__Local/Masthead"));
        EXPECT_TRUE(Exists(folder + "/__Local/Get"));
        EXPECT_EQ(Exists(folder + "/__Local/Tmp"), failOne);
        EXPECT_EQ(Exists(folder + "/__Local/Tmp/n1"), failOne);
        EXPECT_FALSE(Exists(folder + "/__Local/Tmp/n2"));
        EXPECT_FALSE(Exists(folder + "/__Download"));
        EXPECT_FALSE(Exists(folder + "/__3.htm"));
        EXPECT_TRUE(Exists(folder + "/__okay.htm"));
        EXPECT_TRUE(Exists(folder + "/page.htm"));
        Site::SetDeletionSeamForTests({});
        SiteMapHolder::ReleaseAll();
    }
}

TEST_P(SiteObject, DeleteSiteErasesRowsFolderAndEntry) {
    Site* site = Create("erased");
    sqlite3* db = Site::GetSiteDataDb();
    SQLite::exec(db, "INSERT INTO SITEDATA_INFO (SiteName) VALUES ('erased')");
    Site::CloseSiteDataDb();
    Site::DeleteSite(*site);
    EXPECT_EQ(Site::Count(), 0u);
    EXPECT_FALSE(Exists(SiteFolder("erased")));
    EXPECT_EQ(SiteMapHolder::SearchForSiteName(U8("erased")), nullptr);
    db = Site::GetSiteDataDb();
    SQLite::AutoStmt count = SQLite::prepare(db, "SELECT COUNT(*) FROM SITEDATA_INFO", -1);
    ASSERT_EQ(sqlite3_step(count.Get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count.Get(), 0), 0);
}

// A database that cannot be opened: DeleteSite returns, the object is gone, the folder and the
// site-map entry stay.
TEST_P(SiteObject, DeleteSiteOnAFailingDatabaseReturns) {
    Site* site = Create("stays");
    std::ofstream(PathOf(StoragePath::GetSiteDataDbLocation()), std::ios::binary)
        << std::string(4096, '\x5A');
    Site::DeleteSite(*site);
    EXPECT_EQ(Site::Count(), 0u);
    EXPECT_TRUE(Exists(SiteFolder("stays")));
    EXPECT_NE(SiteMapHolder::SearchForSiteName(U8("stays")), nullptr);
}

// A site whose folder vanished is made again in place, whatever came to stand at the folder's
// name between the moment the agent found it gone and the erasure: the entry goes as one entry
// (a link's target stays), and the site's folders are made again.
TEST_P(SiteObject, AVanishedFolderIsMadeAgainOverWhateverStandsAtItsName) {
    const std::string outside = storage.Child("outside.txt");
    Touch(outside);
    const std::vector<std::pair<std::string, std::function<int(const std::string&)>>> cases = {
        {"a file", [](const std::string& at) { return Touch(at), 0; }},
        {"a FIFO", [](const std::string& at) { return ::mkfifo(at.c_str(), 0600); }},
        {"a link to a file",
         [&](const std::string& at) { return ::symlink(outside.c_str(), at.c_str()); }},
        {"a dangling link",
         [](const std::string& at) { return ::symlink("/nonexistent", at.c_str()); }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [what, put] = cases[i];
        SCOPED_TRACE(what);
        // A site of its own for each case, so that one case's leftovers cannot fail the next.
        const std::string name = "gone" + std::to_string(i);
        Site* site = Create(name);
        ASSERT_NE(site, nullptr);
        const std::string folder = SiteFolder(name);
        ASSERT_EQ(::rename(folder.c_str(), storage.Child("aside").c_str()), 0);
        ASSERT_TRUE(site->NoticeVanishedFolder());
        ASSERT_EQ(put(folder), 0);

        EXPECT_NO_THROW(site->EraseForGatheringAgain());
        struct stat status {};
        ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        for (const char* inside : {"/__Local/Tmp", "/__Local/Get", "/__Download"})
            EXPECT_TRUE(Exists(folder + inside)) << inside;
        EXPECT_FALSE(site->NoticeVanishedFolder());
        EXPECT_TRUE(Exists(outside));
        std::filesystem::remove_all(storage.Child("aside"));
    }
}

// A store whose every notation has all action flags set; message 2 was false once, message 9
// cannot be read.
class ActionStore final : public NotationFileDouble {
public:
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation& notation, std::uint32_t index) override {
        if (index == 9) throw std::runtime_error("unreadable");
        notation.GetActionState().m_actionFlags = 0xFFFF;
        if (index == 2) notation.SetDateFalse(Instant(5000000));
    }
    void Write(const Notation&, std::uint32_t) override {}
};

TEST_P(SiteObject, ClearActionStateTypeTouchesTheSitesCompleteLeaders) {
    Site* mine = Create("mine");
    Site* other = Create("other");
    MessageFile* file = mine->AddMessageFile(FileLocation(StdToUTF8Ref(SiteFolder("mine") + "/a")));
    MessageFile* foreign =
        other->AddMessageFile(FileLocation(StdToUTF8Ref(SiteFolder("other") + "/b")));
    NotationFile::SetFactory([](MessageFile&) -> std::unique_ptr<NotationFile> {
        return std::make_unique<ActionStore>();
    });
    const MessageFlags completeLeaf = MessageFlag::complete | MessageFlag::leaf;
    file->SetFileMissing(false);
    foreign->SetFileMissing(false);
    // Entries restored with their record numbers in the file, then given exactly these flags.
    const auto add = [this](MessageFile& in, std::uint32_t index, MessageFlags flags) {
        advice->RestoreAdvice(in, index, {0, 10}, 0, flags, InspectionFingerprint(), index, false,
                              false);
        (*advice)[advice->Count() - 1].PatchFlags(flags);
    };
    add(*file, 9, completeLeaf | MessageFlag::relevant);          // unreadable: skipped
    add(*file, 0, completeLeaf | MessageFlag::relevant);          // relevant: notify
    add(*file, 1, completeLeaf);                                  // never false: no notify
    add(*file, 2, completeLeaf);                                  // false once: notify
    add(*file, 3, MessageFlag::leaf | MessageFlag::relevant);     // not complete
    add(*file, 5, MessageFlag::complete | MessageFlag::relevant); // not a leader
    add(*foreign, 4, completeLeaf | MessageFlag::relevant);       // another site's
    mine->m_changed = false;

    mine->ClearActionStateType();

    const auto notified = [&](std::uint32_t i) {
        return (*advice)[i].HasFlag(MessageFlag::userNotify);
    };
    EXPECT_EQ((*advice)[0].GetCachedNotation(), nullptr);
    EXPECT_FALSE(notified(0));
    for (const std::uint32_t i : {1u, 2u, 3u}) {
        SCOPED_TRACE(i);
        const CachedNotation* notation = (*advice)[i].GetCachedNotation();
        ASSERT_NE(notation, nullptr);
        EXPECT_EQ(notation->GetActionState().m_actionFlags, 0x7807);
        EXPECT_TRUE(notation->Dirty());
        EXPECT_EQ(notified(i), i != 2);
        EXPECT_EQ((notation->Flags() & MessageFlag::userNotify) != 0, i != 2);
        EXPECT_EQ(notation->m_referenceCount, 0u);
    }
    for (const std::uint32_t i : {4u, 5u, 6u}) {
        EXPECT_FALSE(notified(i)) << i;
        EXPECT_EQ((*advice)[i].GetCachedNotation(), nullptr) << i;
    }
    EXPECT_TRUE(mine->m_changed);
    Site::DestroyAll();
    EXPECT_EQ(advice->Count(), 0u);
    NotationFile::SetFactory({});
}

INSTANTIATE_TEST_SUITE_P(Locales, SiteObject, testing::Values("C", "C.UTF-8"));

} // namespace
