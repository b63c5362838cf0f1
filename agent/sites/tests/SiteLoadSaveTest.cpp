// Saving a site to the site database and loading it back: the check value (one fixture computed
// apart from the code), edited rows, removed content files, notation rows without file rows,
// the start date, missing action sites, file ids, side-lined files, a failing save and a load
// that meets a database error; the notation store is a recording double under the real advice list.
#include "agent/sites/Site.h"
#include "agent/sites/content/tests/NotationFileDouble.h"

#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/SiteNotationStore.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/notation/NotationStore.h"
#include "agent/sites/tests/SiteTestFiles.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <fstream>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using SiteTestFiles::Exists;
using SiteTestFiles::PathOf;
using SiteTestFiles::Text;

// The sink is a plain function pointer and carries no context, so the collected lines live in a
// static that all tests share. SetUp empties it, and tests clear it again just before the step
// whose output they compare.
std::vector<std::string>& DebugLines() {
    static std::vector<std::string> lines;
    return lines;
}

void CollectDebugLine(std::string_view line) {
    DebugLines().emplace_back(line);
}

// The notation rows of the doubles: the record bytes of each file id.
using NotationRows = std::map<std::uint32_t, std::string>;

// A notation store that restores and writes the records kept in the test's rows, and records
// what it was asked to write.
class RecordingNotationStore final : public NotationFileDouble {
public:
    RecordingNotationStore(MessageFile& file, NotationRows& rows, std::vector<std::string>& calls)
        : file_(file), rows_(rows), calls_(calls) {}
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation&, std::uint32_t) override {}
    void Write(const Notation&, std::uint32_t index) override {
        calls_.push_back("record " + std::to_string(index));
    }
    // Feeds the stored bytes into the checksum of the load, so an edited record changes the check
    // value just as an edited row does. An id without an entry gets an empty one from operator[]
    // and adds no bytes.
    void RestoreNotations(DataReceiver& checksum, std::uint32_t fileId, AdviceList&) override {
        calls_.push_back("restore " + std::to_string(fileId));
        const std::string& records = rows_[fileId];
        checksum.Receive(
            ConstData(reinterpret_cast<const std::uint8_t*>(records.data()),
                      reinterpret_cast<const std::uint8_t*>(records.data()) + records.size()));
    }
    // Computes the file's notation check value over the same bytes that RestoreNotations later
    // feeds to the load, so the two agree as long as the test leaves the rows alone between save
    // and load. The dirtyOnly flag is recorded and has no other effect.
    void WriteNotations(std::uint32_t fileId, bool dirtyOnly) override {
        calls_.push_back("write " + std::to_string(fileId) + (dirtyOnly ? " dirty" : " all"));
        ChecksumReceiver checksum;
        const std::string& records = rows_[fileId];
        checksum.Receive(
            ConstData(reinterpret_cast<const std::uint8_t*>(records.data()),
                      reinterpret_cast<const std::uint8_t*>(records.data()) + records.size()));
        file_.SetNotationCheckValue(checksum.Checksum());
    }
    void SiteDataContainsNotations() override { calls_.push_back("in database"); }

private:
    MessageFile& file_;
    NotationRows& rows_;
    std::vector<std::string>& calls_;
};

constexpr std::uint64_t cComputerId = 4242;

// The parameter is a locale name, and each test runs once for every name in the list at the end,
// so what is stored and read back must not depend on the process locale.
class SiteLoadSave : public testing::TestWithParam<const char*> {
    Testing::ScopedLocale locale_;

protected:
    // The advice list and the notation factory are in place before the first site is made, so
    // files added later get the recording double. When the locale is missing, the fatal failure
    // skips the test body but TearDown still runs, so it has to cope with a half-built fixture.
    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam())) << GetParam();
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        ::mkdir(PathOf(StoragePath::GetDataLocation()).c_str(), 0700);
        advice = std::make_unique<ContentAdviceList>();
        AdviceList::Install(advice.get());
        // The factory captures the fixture and hands its rows and call list to each double by
        // reference, so TearDown has to destroy the sites and remove the factory before the
        // fixture goes.
        NotationFile::SetFactory([this](MessageFile& file) -> std::unique_ptr<NotationFile> {
            return std::make_unique<RecordingNotationStore>(file, notations, calls);
        });
        InstallDebugMessageSink(&CollectDebugLine);
        DebugLines().clear();
        actionSite = Site::CreateSite(MasterType(), URL(U8("http://relay:52311/actionsite")),
                                      U8("actionsite"), U8(""));
        // Custom sites are expected to show this organisation after a reload although no test sets
        // it on them.
        actionSite->m_organization = U8("The Organization");
    }
    // Sites go first, while the advice list and the notation factory they work with are still
    // installed. The hooks are cleared because tests install lambdas that capture their own
    // locals.
    void TearDown() override {
        Site::DestroyAll();
        Site::SetHooks({});
        Site::SetMastheadGuard(nullptr);
        InstallDebugMessageSink(nullptr);
        advice.reset();
        NotationFile::SetFactory({});
        AdviceList::Install(nullptr);
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        StoragePath::Reset();
    }

    static SiteType MasterType() {
        SiteType type;
        type.SetMasterActionType();
        return type;
    }
    static SiteType CustomType() { return SiteType(true, 0, U8(""), U8("tag"), false); }

    Site* MakeCustom(const std::string& name) {
        return Site::CreateSite(CustomType(),
                                URL(StdToUTF8Ref("http://relay:52311/cgi-bin/sites/" + name)),
                                StdToUTF8Ref(name), U8("ops@example.com"));
    }
    std::string SiteFolder(const std::string& name) const {
        return PathOf(StoragePath::SiteAdviceLocation(StdToUTF8Ref(name)));
    }
    // A content file of the site, on disk and in the site's chain.
    MessageFile* AddContent(Site& site, const std::string& fileName, std::uint64_t size = 10) {
        const std::string path = SiteFolder(Text(site.Name())) + "/" + fileName;
        std::ofstream(path) << std::string(size, 'c');
        MessageFile* file = site.AddMessageFile(FileLocation(StdToUTF8Ref(path)));
        // The recorded size equals what was just written to disk. The date is a fixed count of
        // seconds turned into microseconds; the rows hold it in seconds again, as 1700000000.
        file->SetStored(size, Instant(1700000000LL * 1000000));
        return file;
    }
    // Drops the object (keeping rows and folder) and loads the site again.
    Site* Reload(const std::string& name, Site* action = nullptr) {
        Site* site = Site::FindSiteWithName(StdToUTF8Ref(name));
        delete site;
        return Site::Load(StdToUTF8Ref(name), action ? action : actionSite, cComputerId);
    }
    void Exec(const std::string& sql) { SQLite::exec(Site::GetSiteDataDb(), sql.c_str()); }
    // Returns the first column of the first row, or -1 when there is no row, so a missing row is
    // told apart from a stored 0.
    std::int64_t Number(const std::string& sql) {
        SQLite::AutoStmt statement = SQLite::prepare(Site::GetSiteDataDb(), sql.c_str(), -1);
        return sqlite3_step(statement.Get()) == SQLITE_ROW
                   ? sqlite3_column_int64(statement.Get(), 0)
                   : -1;
    }
    // Adds up the rows of three tables, so 0 means that each of them is empty for this site.
    // Side-lined rows are not counted. The name is pasted into the SQL, so it must not contain a
    // quote.
    std::int64_t RowsOf(const std::string& name) {
        return Number("SELECT (SELECT COUNT(*) FROM SITEDATA_INFO WHERE SiteName = '" + name +
                      "') + (SELECT COUNT(*) FROM MESSAGEFILE_INFO WHERE Site_Name = '" + name +
                      "') + (SELECT COUNT(*) FROM NOTATION_FILE WHERE Site_Name = '" + name + "')");
    }
    // True when all four traces are gone: the listed object, the rows, the folder and the site-map
    // entry.
    bool Erased(const std::string& name) {
        return Site::FindSiteWithName(StdToUTF8Ref(name)) == nullptr && RowsOf(name) == 0 &&
               !Exists(SiteFolder(name)) &&
               SiteMapHolder::SearchForSiteName(StdToUTF8Ref(name)) == nullptr;
    }
    // Dropped but stored: no object and no site-map entry, rows and folder still there.
    bool Dropped(const std::string& name) {
        return Site::FindSiteWithName(StdToUTF8Ref(name)) == nullptr && RowsOf(name) > 0 &&
               Exists(SiteFolder(name)) &&
               SiteMapHolder::SearchForSiteName(StdToUTF8Ref(name)) == nullptr;
    }

    Testing::TemporaryFolder storage;
    std::unique_ptr<ContentAdviceList> advice;
    NotationRows notations;
    std::vector<std::string> calls;
    // Listed with the other sites and destroyed by Site::DestroyAll, so the fixture must not
    // delete it.
    Site* actionSite = nullptr;
};

// The check value of a site without files, computed apart (a bitwise CRC-32/BZIP2 over the
// covered columns in order, then the 8-byte file sum 0).
TEST_P(SiteLoadSave, TheCheckValueOfAFixture) {
    Site* site = MakeCustom("custom");
    site->m_statistics.startDate = Instant(1000000000LL * 1000000);
    // The odd 999999 microseconds show that the row keeps whole seconds and cuts the rest off:
    // 1100000000 is stored, where rounding would give 1100000001.
    site->m_statistics.lastDate = Instant(1100000000LL * 1000000 + 999999);
    site->m_statistics.lastScheduled = Instant();
    site->m_statistics.totalEvaluationTime = 900;
    site->m_statistics.numberOfEvaluations = 3;
    site->m_scheduleOption = 2;
    site->m_userRepeat = 3600;
    site->m_publisherRepeat = 7200;
    const ManyVersion parts{1, 2};
    site->SetVersionInfo(12, parts);
    site->Save(0, cComputerId);
    EXPECT_FALSE(site->m_changed);
    // A pinned number, so a change to the covered columns, their order or their encoding shows up
    // here even when saving and loading still agree with each other. Such a change would also make
    // sites that are already stored fail their check.
    EXPECT_EQ(Number("SELECT CheckValue FROM SITEDATA_INFO WHERE SiteName = 'custom'"), 259213562);
    EXPECT_EQ(Number("SELECT Stats_LastDate FROM SITEDATA_INFO WHERE SiteName = 'custom'"),
              1100000000);

    Site* loaded = Reload("custom");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_currentVersion, 12u);
    EXPECT_EQ(loaded->m_currentManyVersion[1], 2u);
    EXPECT_EQ(loaded->m_statistics.totalEvaluationTime, 900);
    EXPECT_EQ(loaded->m_userRepeat, 3600u);
    EXPECT_EQ(loaded->m_scheduleOption, 2u);
    EXPECT_EQ(Text(loaded->m_organization.Ref()), "The Organization");
    EXPECT_TRUE(loaded->m_changed);
    EXPECT_EQ(Text(loaded->m_originatingClientVersion.AsUString().Ref()), "10.0.16.61");
}

TEST_P(SiteLoadSave, ARoundTripWithFilesKeepsTheCheckValue) {
    Site* site = MakeCustom("withfiles");
    MessageFile* a = AddContent(*site, "a.zqv");
    // The name holds a two-byte UTF-8 character, so the path and the row have to survive the plain
    // C locale as well.
    MessageFile* b = AddContent(*site, "b\xC3\xA9.zqv", 20);
    a->SetReportPending(true);
    b->SetUnprocessed(true);
    notations[1] = "records of a";
    notations[2] = "records of b";
    site->m_omittedFiles.AddOmittedFile(FileName(U8("skipped.zqv")));
    // A message of a, read, whose notation changed since: saving the site writes it.
    a->SetFileMissing(false);
    advice->StartFile(*a);
    advice->AdviceStart(*a, 0, 0, NewAdvice());
    advice->AdviceEnd(0, 10, MessageFlag::leaf);
    (*advice)[0].SetUserRead(true);
    // Makes sure there is something to write; otherwise the check after the save would pass
    // without the save having done anything.
    ASSERT_TRUE((*advice)[0].GetCachedNotation()->Dirty());
    site->Save(cComputerId);
    EXPECT_FALSE((*advice)[0].GetCachedNotation()->Dirty());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "record 0"), 1);
    // Ids in chain order, where the newer file comes first.
    EXPECT_EQ(b->Id(), 1u);
    EXPECT_EQ(a->Id(), 2u);
    // The ids are known only after the first save, which gave b the 1 and a the 2. The records are
    // swapped to match, and the second save is needed to take the check value over the new
    // assignment.
    notations[1].swap(notations[2]);
    site->Save(cComputerId);
    const std::int64_t stored =
        Number("SELECT CheckValue FROM SITEDATA_INFO WHERE SiteName = 'withfiles'");
    // The bits follow from the flags set above: a has a report pending and stores 1, b is
    // unprocessed and stores 4.
    EXPECT_EQ(Number("SELECT File_Bits FROM MESSAGEFILE_INFO WHERE File_Name = 'a.zqv'"), 1);
    EXPECT_EQ(Number("SELECT File_Bits FROM MESSAGEFILE_INFO WHERE File_Id = 1"), 4);
    EXPECT_EQ(Number("SELECT File_Date FROM MESSAGEFILE_INFO WHERE File_Id = 1"), 1700000000);

    calls.clear();
    Site* loaded = Reload("withfiles");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->MessageFileCount(), 2u);
    EXPECT_EQ(loaded->UnprocessedCount(), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"restore 1", "restore 2"}));
    // Either file may come first in the chain after a load, so both are asked.
    EXPECT_TRUE(loaded->FirstMessageFile()->ReportPending() ||
                loaded->FirstMessageFile()->Next()->ReportPending());
    EXPECT_TRUE(loaded->m_omittedFiles.IsOmittedFile(FileName(U8("skipped.zqv"))));
    // Saving what was loaded must give the same check value, which fails if the load loses or
    // alters anything that the value covers.
    loaded->Save(cComputerId);
    EXPECT_EQ(Number("SELECT CheckValue FROM SITEDATA_INFO WHERE SiteName = 'withfiles'"), stored);
}

// What restoring a site's notations asks of the message index.
struct RestoredAdvice final : NotationRestoreTarget {
    void RestoreAdvice(MessageFile&, std::uint32_t index, const PersistentMessageLocationData&,
                       const InspectionFingerprint&, std::uint64_t id, bool, bool) override {
        restored.push_back(std::to_string(index) + ":" + std::to_string(id));
    }
    // Answering that no content file has changed lets the load restore notations as they were
    // stored. A reread would still be recorded and would break the comparison with the expected
    // list.
    bool FileChanged(MessageFile&) override { return false; }
    void RereadThroughMerge(MessageFile&, bool) override { restored.push_back("reread"); }
    std::vector<std::string> restored;
};

TEST_P(SiteLoadSave, TheNotationStoreSavesWithTheSiteAndRestoresOnLoad) {
    RestoredAdvice target;
    // From here on content files get the stored notation file in place of the recording double, so
    // records reach a working copy on disk and the NOTATION_FILE table.
    InstallSiteNotationStore(&target);
    Site* site = MakeCustom("stored");
    MessageFile* file = AddContent(*site, "a.zqv");
    for (std::uint32_t index = 0; index < 2; ++index)
        file->GetNotationFile().Write(
            Notation(70 + index, {MessageFlag::leaf, index, index + 1, 0}), index);
    // The working copy lies beside the content file. It holds the records written since the last
    // save, and it disappears once the save has put them into the database, one row for each
    // record.
    const std::string workingCopy = SiteFolder("stored") + "/a.dat";
    EXPECT_TRUE(Exists(workingCopy));
    site->Save(cComputerId);
    EXPECT_FALSE(Exists(workingCopy));
    EXPECT_EQ(Number("SELECT COUNT(*) FROM NOTATION_FILE WHERE Site_Name = 'stored'"), 2);

    Site* loaded = Reload("stored");
    ASSERT_NE(loaded, nullptr);
    // Each entry is the record index and its id, so 0:70 and 1:71 show that both records came back
    // once, in order and with their own ids.
    EXPECT_EQ(target.restored, (std::vector<std::string>{"0:70", "1:71"}));
    Notation notation;
    loaded->FirstMessageFile()->GetNotationFile().Read(notation, 1);
    EXPECT_EQ(notation.DravinID(), 71u);
    // The sites go before the store is uninstalled and before the target, a local of this test,
    // leaves scope.
    Site::DestroyAll();
    StoredNotationFile::Uninstall();
}

// Turns the next commit of the connection into a rollback, as a commit that fails does.
int RefuseCommit(void* armed) {
    return std::exchange(*static_cast<bool*>(armed), false) ? 1 : 0;
}

// The working copy of a content file's notations goes only after the save's transaction has
// committed: when the commit fails, the copy stays, and the next save still writes every
// notation made since the last good save.
TEST_P(SiteLoadSave, AFailedCommitLosesNoNotationWrittenSinceTheLastSave) {
    RestoredAdvice target;
    InstallSiteNotationStore(&target);
    Site* site = MakeCustom("unlucky");
    MessageFile* file = AddContent(*site, "a.zqv");
    // This save succeeds and puts the site into the database, so the two records written next are
    // what the refused commit puts at stake.
    site->Save(cComputerId);
    for (std::uint32_t index = 0; index < 2; ++index)
        file->GetNotationFile().Write(
            Notation(70 + index, {MessageFlag::leaf, index, index + 1, 0}), index);
    const std::string workingCopy = SiteFolder("unlucky") + "/a.dat";
    ASSERT_TRUE(Exists(workingCopy));

    bool armed = true;
    sqlite3_commit_hook(Site::GetSiteDataDb(), &RefuseCommit, &armed);
    // Save with two arguments lets the error out, while the form with one argument logs it and
    // returns.
    EXPECT_ANY_THROW(site->Save(0, cComputerId));
    sqlite3_commit_hook(Site::GetSiteDataDb(), nullptr, nullptr);
    // A cleared flag proves that the hook ran and that the exception came from the commit, not
    // from an earlier step of the save.
    EXPECT_FALSE(armed);
    EXPECT_TRUE(Exists(workingCopy));
    EXPECT_EQ(Number("SELECT COUNT(*) FROM NOTATION_FILE WHERE Site_Name = 'unlucky'"), 0);

    // The working copy that was kept is the source for this save: both records reach the database,
    // and only then does the file go.
    site->Save(0, cComputerId);
    EXPECT_FALSE(Exists(workingCopy));
    EXPECT_EQ(Number("SELECT COUNT(*) FROM NOTATION_FILE WHERE Site_Name = 'unlucky'"), 2);
    Site* loaded = Reload("unlucky");
    ASSERT_NE(loaded, nullptr);
    Notation notation;
    loaded->FirstMessageFile()->GetNotationFile().Read(notation, 1);
    EXPECT_EQ(notation.DravinID(), 71u);
    Site::DestroyAll();
    StoredNotationFile::Uninstall();
}

TEST_P(SiteLoadSave, ANotationFileIsFoundFromTheContentFileAndDeletedWithIt) {
    RestoredAdvice target;
    InstallSiteNotationStore(&target);
    Site* site = MakeCustom("notes");
    MessageFile* file = AddContent(*site, "a.zqv");
    const std::string workingCopy = SiteFolder("notes") + "/a.dat";
    // The extension of the content file is replaced, not extended: a.zqv leads to a.dat, and to
    // a.tmp for the temporary file.
    EXPECT_EQ(PathOf(file->GetNotationFileLocation()), workingCopy);
    EXPECT_EQ(PathOf(file->GetTempNotationFileLocation()), SiteFolder("notes") + "/a.tmp");

    // Without a store nothing happens.
    file->DeleteNotationFile(true);
    EXPECT_FALSE(file->HasNotationFile());

    // Both write modes have to give the same outcome, although a buffered record may not have
    // reached the disk when the store is dropped.
    for (const bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
        StoredNotationFile::SetBufferedWrite(buffered);
        for (std::uint32_t index = 0; index < 3; ++index)
            file->GetNotationFile().Write(
                Notation(80 + index, {MessageFlag::leaf, index, index + 1, 0}), index);
        // While the store is open, no second record of the same content file can be made.
        site->m_changed = false;
        // The refusal must leave the site as it was: null comes back, the changed flag stays down
        // and the count stays at 1.
        EXPECT_EQ(site->AddMessageFile(file->Location()), nullptr);
        EXPECT_FALSE(site->m_changed);
        EXPECT_EQ(site->MessageFileCount(), 1u);

        // Forgetting the store without deleting keeps its file; deleting removes it for good,
        // buffered records included.
        file->DeleteNotationFile(false);
        EXPECT_FALSE(file->HasNotationFile());
        EXPECT_TRUE(Exists(workingCopy));
        // The store was forgotten above, so GetNotationFile makes a new one over the file that was
        // kept. Deleting now has to remove the old records together with this one.
        file->GetNotationFile().Write(Notation(90, {MessageFlag::leaf, 3, 4, 0}), 3);
        file->DeleteNotationFile(true);
        // The mode is a static setting shared by all notation files, so it is switched back before
        // the checks.
        StoredNotationFile::SetBufferedWrite(false);
        EXPECT_FALSE(file->HasNotationFile());
        EXPECT_FALSE(Exists(workingCopy));
    }
    // With the store gone the same location is accepted again. The second record is deleted at
    // once, so the site does not keep two for one file.
    MessageFile* again = site->AddMessageFile(file->Location());
    ASSERT_NE(again, nullptr);
    delete again;
    Site::DestroyAll();
    StoredNotationFile::Uninstall();
}

TEST_P(SiteLoadSave, EditedRows) {
    const struct {
        const char* edit;
        // Tells whether the check value leaves the edited column out. The failure count, the reply
        // address and the file size are covered, so editing them makes the load fail; the
        // position, the flags tag and the last counted tag are not, so those edits go through.
        bool loads;
    } cases[] = {
        {"UPDATE SITEDATA_INFO SET Stats_FailuresCount = 5", false},
        {"UPDATE SITEDATA_INFO SET SiteReplyTo = 'x@y'", false},
        {"UPDATE MESSAGEFILE_INFO SET File_Size = 11", false},
        {"UPDATE SITEDATA_INFO SET Position = 9", true},
        {"UPDATE SITEDATA_INFO SET SiteFlagsTag = 3", true},
        {"UPDATE SITEDATA_INFO SET LastCountedTag = 1234", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        Site* site = MakeCustom("edited");
        AddContent(*site, "a.zqv");
        site->Save(cComputerId);
        // The edits name no site. The fixture saves none of its own, so they meet the rows of this
        // one.
        Exec(c.edit);
        if (c.loads) {
            Site* loaded = Reload("edited");
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->m_siteFlagsTag,
                      std::string(c.edit).find("SiteFlagsTag") != std::string::npos ? 3u : 0u);
            // Frees the name for the next case. In the other branch the failed load has already
            // erased the site.
            Site::DeleteSite(*loaded);
        } else {
            EXPECT_THROW(Reload("edited"), InvalidCRC);
            EXPECT_TRUE(Erased("edited"));
        }
    }
}

TEST_P(SiteLoadSave, ARemovedContentFileFailsTheCheckUnlessSideLined) {
    for (const bool sideLined : {false, true}) {
        SCOPED_TRACE(sideLined ? "side-lined" : "not side-lined");
        Site* site = MakeCustom("removed");
        MessageFile* file = AddContent(*site, "a.zqv");
        if (sideLined) file->SetSideLined(true);
        notations[1] = "notes";
        site->Save(cComputerId);
        // The file goes behind the site's back while its row stays. Without the side-lined flag
        // the check value no longer matches and the site is erased; with it the site loads and has
        // no content files.
        ASSERT_EQ(::unlink((SiteFolder("removed") + "/a.zqv").c_str()), 0);
        if (sideLined) {
            Site* loaded = Reload("removed");
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->MessageFileCount(), 0u);
            Site::DeleteSite(*loaded);
        } else {
            EXPECT_THROW(Reload("removed"), InvalidCRC);
            EXPECT_TRUE(Erased("removed"));
        }
    }
}

TEST_P(SiteLoadSave, NotationRowsWithoutFileRows) {
    Site* site = MakeCustom("mismatch");
    site->Save(cComputerId);
    // The values are the site name, the file id, the record's sequence number and its bytes. Two
    // records for file 1 stand against no file row, which gives the counts 0 and 2 in the log.
    Exec("INSERT INTO NOTATION_FILE VALUES ('mismatch', 1, 0, x'00')");
    Exec("INSERT INTO NOTATION_FILE VALUES ('mismatch', 1, 1, x'00')");
    DebugLines().clear();
    EXPECT_THROW(Reload("mismatch"), SiteDataDBMismatch);
    EXPECT_EQ(DebugLines(),
              (std::vector<std::string>{"ERROR - SiteData.db mismatch loading site mismatch",
                                        "messageCount = 0", "notationCount = 2"}));
    EXPECT_TRUE(Erased("mismatch"));

    // The mailbox site is not checked.
    Site* mailbox = Site::CreateSite(SiteType(false, 0, U8(""), U8(""), true),
                                     URL(U8("http://relay/mailbox")), U8("mailboxsite"), U8(""));
    mailbox->Save(cComputerId);
    Exec("INSERT INTO NOTATION_FILE VALUES ('mailboxsite', 1, 0, x'00')");
    // One notation row without a file row would be a mismatch for a custom site, yet here the load
    // succeeds.
    EXPECT_NE(Reload("mailboxsite"), nullptr);
}

TEST_P(SiteLoadSave, AStartDateOfZeroLoadsAsNow) {
    Site* site = MakeCustom("undated");
    site->m_statistics.startDate = Instant();
    site->Save(cComputerId);
    EXPECT_EQ(Number("SELECT Stats_StartDate FROM SITEDATA_INFO"), 0);
    int changes = 0;
    // Counts how often the load reports a change to the interface; exactly one report is expected.
    Site::SetInterfaceHooks({nullptr, [&] { ++changes; }});
    const Instant before = Instant::Now();
    Site* loaded = Reload("undated");
    // The hook captures a local by reference, so it is removed before the first assertion that can
    // leave the test.
    Site::SetInterfaceHooks({});
    ASSERT_NE(loaded, nullptr);
    EXPECT_GE(loaded->m_statistics.startDate.Microseconds(), before.Microseconds());
    // The site map must get the same replaced date as the site itself, not the zero that is in the
    // row.
    EXPECT_EQ(SiteMapHolder::SearchForSiteName(U8("undated"))->startDate.Microseconds(),
              loaded->m_statistics.startDate.Microseconds());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(loaded->m_changed);
}

TEST_P(SiteLoadSave, AnOperatorSiteNeedsTheActionSite) {
    Site* site = Site::CreateSite(SiteType(true, 3, U8("jdoe"), U8(""), false),
                                  URL(U8("http://relay/operator")), U8("operator"), U8(""));
    site->Save(cComputerId);
    delete site;
    // The stored data is intact, and yet a load without an action site is refused and erases the
    // site. Callers therefore have to load the action site before the operator sites.
    EXPECT_THROW(Site::Load(U8("operator"), nullptr, cComputerId), FormatError);
    EXPECT_TRUE(Erased("operator"));
}

TEST_P(SiteLoadSave, AMissingRowOrABrokenLegacyFileIsAFormatError) {
    // No site of this name was ever saved, so there is no row to read, and the failure must not
    // leave a listed object, a folder or a site-map entry behind.
    EXPECT_THROW(Site::Load(U8("nothing"), actionSite, cComputerId), FormatError);
    EXPECT_TRUE(Erased("nothing"));

    Site* site = MakeCustom("older");
    site->Save(cComputerId);
    // A legacy site data file with a wrong magic.
    std::ofstream(SiteFolder("older") + "/__Local/SiteData") << "legacy";
    // The database row is still good, but the legacy file is looked at as well, and its failure is
    // enough to erase the site.
    EXPECT_THROW(Reload("older"), FormatError);
    EXPECT_TRUE(Erased("older"));
}

// The name of a listed site: the load fails and leaves that site and its data alone.
TEST_P(SiteLoadSave, ANameAlreadyListedIsLeftAlone) {
    Site* site = MakeCustom("twice");
    site->Save(cComputerId);
    EXPECT_THROW(Site::Load(U8("twice"), actionSite, cComputerId), FormatError);
    // The other failed loads with a FormatError erase the site. This one must not, because the
    // data belongs to the object that is already listed.
    EXPECT_EQ(Site::FindSiteWithName(U8("twice")), site);
    EXPECT_GT(RowsOf("twice"), 0);
}

TEST_P(SiteLoadSave, NewFilesAreNumberedAboveTheHighestNotationId) {
    Site* site = MakeCustom("numbered");
    site->Save(cComputerId);
    Exec("INSERT INTO NOTATION_FILE VALUES ('numbered', 7, 0, x'00')");
    // A higher id under another site name shows that the numbering looks at its own site: the next
    // id is 8, not 31.
    Exec("INSERT INTO NOTATION_FILE VALUES ('other', 30, 0, x'00')");
    MessageFile* kept = AddContent(*site, "kept.zqv");
    // An id that is already set is kept, even though it lies below the highest notation id.
    kept->SetId(3);
    MessageFile* first = AddContent(*site, "first.zqv");
    MessageFile* second = AddContent(*site, "second.zqv");
    site->Save(cComputerId);
    // Numbered in chain order, where the newer file comes first.
    EXPECT_EQ(kept->Id(), 3u);
    EXPECT_EQ(second->Id(), 8u);
    EXPECT_EQ(first->Id(), 9u);

    // Deleted files take their notation and side-lined rows with them at the next save.
    site->DeleteMessageFile(first);
    // Id 7 has a notation row and no content file, so it is reported as deleted by number. After
    // the save the files kept and second remain, hence two file rows.
    site->AddDeletedMessageFile(7);
    site->Save(cComputerId);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM NOTATION_FILE WHERE Site_Name = 'numbered'"), 0);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM MESSAGEFILE_INFO WHERE Site_Name = 'numbered'"), 2);
    EXPECT_TRUE(site->m_deletedFileIds.empty());
}

// A save that fails after the rows of deleted files were dropped rolls that back too: the next
// save still knows the files and drops their rows.
TEST_P(SiteLoadSave, DeletedFilesOutliveAFailedSave) {
    Site* site = MakeCustom("forgetful");
    MessageFile* file = AddContent(*site, "gone.zqv");
    site->Save(cComputerId);
    Exec("INSERT INTO NOTATION_FILE VALUES ('forgetful', 1, 0, x'00')");
    site->DeleteMessageFile(file);
    // The trigger makes the insert of the site row fail, which comes after the rows of deleted
    // files have been dropped within the same transaction.
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON SITEDATA_INFO BEGIN SELECT RAISE(ABORT, "
         "'refused'); END");
    EXPECT_ANY_THROW(site->Save(0, cComputerId));
    EXPECT_EQ(Number("SELECT COUNT(*) FROM NOTATION_FILE WHERE Site_Name = 'forgetful'"), 1);
    // The list may be emptied only after a commit. If the failed save had cleared it, the restored
    // notation row would stay for good, since nothing else remembers id 1.
    EXPECT_EQ(site->m_deletedFileIds, (std::vector<std::uint32_t>{1}));
    Exec("DROP TRIGGER refuse");
    site->Save(0, cComputerId);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM NOTATION_FILE WHERE Site_Name = 'forgetful'"), 0);
    EXPECT_TRUE(site->m_deletedFileIds.empty());
}

// While this process saves a site over and over, its file rows alternating between 3 and 40, a
// second process reads the rows: it sees one whole save or the other, never a part of one.
TEST_P(SiteLoadSave, AReaderInAnotherProcessSeesWholeSaves) {
    Site* site = MakeCustom("busy");
    std::vector<MessageFile*> extra;
    for (int i = 0; i < 3; ++i)
        AddContent(*site, "kept" + std::to_string(i) + ".zqv");
    // The three rows must be committed before the reader starts, because it counts any number
    // other than 3 or 40 as bad.
    site->Save(cComputerId);
    // An SQLite connection must not be carried across a fork, so it is closed here. The child
    // opens its own, and the next save in the parent opens a new one.
    Site::CloseSiteDataDb();
    const std::string database = PathOf(StoragePath::GetSiteDataDbLocation());

    const pid_t reader = ::fork();
    ASSERT_NE(reader, -1);
    if (reader == 0) {
        // The child uses bare SQLite calls and leaves through _exit, so it runs neither the
        // fixture's clean-up, which would remove the folder under the parent, nor the rest of the
        // test program. It exits with 2 when the database cannot be opened, 1 when a count was bad
        // and 0 otherwise.
        int bad = 0;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ::_exit(2);
        // Waits up to ten seconds for a lock held by the writer, so an ordinary collision does not
        // count as a bad read.
        sqlite3_busy_timeout(db, 10000);
        for (int i = 0; i < 400; ++i) {
            sqlite3_stmt* count = nullptr;
            sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM MESSAGEFILE_INFO WHERE Site_Name = 'busy'",
                               -1, &count, nullptr);
            if (sqlite3_step(count) != SQLITE_ROW) {
                ++bad;
            } else {
                const int rows = sqlite3_column_int(count, 0);
                if (rows != 3 && rows != 40) ++bad;
            }
            sqlite3_finalize(count);
        }
        sqlite3_close(db);
        ::_exit(bad == 0 ? 0 : 1);
    }
    // Even rounds add 37 files to the 3 kept ones, which makes 40, and odd rounds delete them
    // again. Every save thus rewrites many rows, and a reader that saw inside one would find a
    // count in between.
    for (int round = 0; round < 30; ++round) {
        if (extra.empty()) {
            for (int i = 0; i < 37; ++i)
                extra.push_back(AddContent(*site, "extra" + std::to_string(i) + ".zqv"));
        } else {
            for (MessageFile* file : extra)
                site->DeleteMessageFile(file);
            extra.clear();
        }
        site->Save(0, cComputerId);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the reader saw a part of a save (" << status << ")";
}

TEST_P(SiteLoadSave, SideLinedFingerprints) {
    Site* site = MakeCustom("sidelined");
    MessageFile* file = AddContent(*site, "aside.zqv");
    const InspectionFingerprint one{1, 2, 3, 4};
    // These values have the top bit set and do not fit a signed 32-bit integer, so they show that
    // the numbers come back from the database unsigned.
    const InspectionFingerprint two{0xF0000001, 0xF0000002, 0xF0000003, 0xF0000004};
    file->SetSideLined(true);
    file->GetSideLinedState().AddInspectorFingerPrint(one);
    file->GetSideLinedState().AddInspectorFingerPrint(two);
    site->Save(cComputerId);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM SIDELINED_STATE WHERE Sequence_Number IN (0, 1)"), 2);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM SIDELINED_STATE"), 2);

    DebugLines().clear();
    Site* loaded = Reload("sidelined");
    ASSERT_NE(loaded, nullptr);
    MessageFile* back = loaded->FirstMessageFile();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->SideLined());
    // The file is marked missing after the load although this test never removes it from disk.
    EXPECT_TRUE(back->FileMissing());
    ASSERT_EQ(back->GetSideLinedState().Count(), 2u);
    EXPECT_TRUE(back->GetSideLinedState().GetInspectionFingerprint(0) == one);
    EXPECT_TRUE(back->GetSideLinedState().GetInspectionFingerprint(1) == two);
    ASSERT_EQ(DebugLines().size(), 1u);
    // Compares just the start of the line; the rest of the message is left open.
    EXPECT_EQ(DebugLines()[0].rfind("Loading file to side line.", 0), 0u);
}

TEST_P(SiteLoadSave, AFailingSaveLogsAndKeepsTheSiteChanged) {
    Site* site = MakeCustom("toolarge");
    site->Save(cComputerId);
    const std::int64_t before = Number("SELECT CheckValue FROM SITEDATA_INFO");
    MessageFile* file = AddContent(*site, "huge.zqv");
    // Only the recorded size is huge, the file on disk has 10 bytes. 5000000000 is above
    // 4294967295, the highest 32-bit value, and makes the save fail.
    file->SetStored(5000000000ULL, Instant());
    DebugLines().clear();
    site->Save(cComputerId);
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{"ERROR saving the site toolarge"}));
    // The site stays marked as changed, so a later save tries again. The row of the first save and
    // its check value are untouched, and no file row is left over from the failed attempt.
    EXPECT_TRUE(site->m_changed);
    EXPECT_EQ(Number("SELECT CheckValue FROM SITEDATA_INFO"), before);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM MESSAGEFILE_INFO"), 0);
}

TEST_P(SiteLoadSave, FixInvalidGatherDatesClearsTheScheduleAndSaves) {
    Site* site = MakeCustom("future");
    // Lies in the year 2033, so it counts as a time in the future, which is what makes the
    // schedule invalid.
    site->m_statistics.lastScheduled = Instant((2000000000LL) * 1000000);
    site->m_statistics.skipGatheringCount = 4;
    int balances = 0;
    Site::SetHooks({[&] { ++balances; }, nullptr, nullptr});
    site->FixInvalidGatherDates(cComputerId);
    Site::SetHooks({});
    EXPECT_GT(balances, 0);
    EXPECT_EQ(site->m_statistics.lastScheduled.Microseconds(), 0);
    EXPECT_EQ(site->m_statistics.skipGatheringCount, 0u);
    // The cleared schedule has been saved by the call itself: the flag is down and the row holds
    // 0, without a save by the caller.
    EXPECT_FALSE(site->m_changed);
    EXPECT_EQ(Number("SELECT Stats_LastScheduled FROM SITEDATA_INFO WHERE SiteName = 'future'"), 0);
}

TEST_P(SiteLoadSave, SavingASiteTheSiteMapDoesNotKnowWritesNothing) {
    Site* site = MakeCustom("unmapped");
    // Removes the site-map entry while the object stays alive. The save then writes no rows at all
    // and leaves the changed flag up.
    SiteMapHolder::SiteDeleted(U8("unmapped"));
    site->Save(cComputerId);
    EXPECT_EQ(RowsOf("unmapped"), 0);
    EXPECT_TRUE(site->m_changed);
}

// A database error while loading (here the busy handler gives up once, as the CPU budget throws
// while another connection holds the database for a moment) drops the object and the site-map
// entry and keeps the rows and the folder: the next load finds the site whole.
TEST_P(SiteLoadSave, ADatabaseErrorWhileLoadingKeepsTheStoredSite) {
    Site* site = MakeCustom("interrupted");
    AddContent(*site, "a.zqv");
    notations[1] = "notes";
    site->Save(cComputerId);
    const std::int64_t rows = RowsOf("interrupted");
    delete site;

    // This process must let go of its own connection first, or the other one could not get the
    // exclusive lock.
    Site::CloseSiteDataDb();
    std::promise<void> locked;
    std::thread holder([&] {
        SQLite::AutoDatabase db =
            SQLite::open_db(PathOf(StoragePath::GetSiteDataDbLocation()).c_str());
        // In exclusive locking mode the lock outlives the COMMIT and is held until the connection
        // closes. That happens when db leaves scope at the end of the thread, after the 400
        // milliseconds.
        SQLite::exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });
    // The load must not start before the lock is really held, or it would succeed and never reach
    // the busy handler.
    locked.get_future().wait();
    bool armed = true;
    Site::SetHooks({[&] {
                        if (!armed) return;
                        // Disarmed before the throw, so later calls of the hook do nothing and the
                        // wait is given up just once.
                        armed = false;
                        throw std::runtime_error("over budget");
                    },
                    nullptr, nullptr});
    // The error thrown in the hook is not what the caller sees: the interrupted wait comes out of
    // the load as a database error.
    EXPECT_THROW(Site::Load(U8("interrupted"), actionSite, cComputerId), SQLite::Error);
    // Joining also waits for the lock to be released, so the checks below and the second load can
    // read the database.
    holder.join();
    Site::SetHooks({});
    EXPECT_FALSE(armed);
    EXPECT_TRUE(Dropped("interrupted"));
    EXPECT_EQ(RowsOf("interrupted"), rows);

    Site* again = Site::Load(U8("interrupted"), actionSite, cComputerId);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->MessageFileCount(), 1u);
}

// The plain C locale promises no characters beyond ASCII, while C.UTF-8 decodes UTF-8, so file
// names and text are tried under both.
INSTANTIATE_TEST_SUITE_P(Locales, SiteLoadSave, testing::Values("C", "C.UTF-8"));

} // namespace
