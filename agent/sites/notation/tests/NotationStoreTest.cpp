// The notation store: working copies, saving into and restoring from the site database, buffered
// writing and the references that read from it, and the open-descriptor cache.
#include "agent/sites/notation/tests/NotationStoreSupport.h"

#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/NotationBufferColumn.h"
#include "agent/sites/notation/OpenReadWriteFileCache.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/text/checksums/ChecksumReceiver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace NotationStoreTesting;

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

Notation Numbered(std::uint32_t index, std::uint32_t sequence) {
    Notation notation(1000 + index, {MessageFlag::leaf, index * 10, index * 10 + 5, 0});
    notation.SetReportSequence(sequence);
    return notation;
}

struct NotationStoreTest : ::testing::Test {
    void SetUp() override {
        ContentLog::SetEntryWriter([this](std::string_view text) { log.emplace_back(text); });
    }
    void TearDown() override {
        StoredNotationFile::SetBufferedWrite(false);
        ContentLog::SetEntryWriter({});
    }
    std::uint32_t SequenceOf(std::size_t file, std::uint32_t index) {
        Notation notation;
        fixture.Store(file).Read(notation, index);
        return notation.ReportSequence();
    }

    Testing::TemporaryFolder folder;
    NoAdvice advice;
    RecordingTarget target;
    StoreFixture fixture{folder.Path(), 2, &target};
    std::vector<std::string> log;
};

TEST_F(NotationStoreTest, RecordsLieAtTheirIndexInTheWorkingCopy) {
    StoredNotationFile& store = fixture.Store(0);
    store.Write(Numbered(2, 7), 2);
    EXPECT_EQ(ReadWhole(fixture.WorkingCopy(0)).size(), 3 * NotationBuffer::size);
    EXPECT_EQ(store.Count(), 3u);
    EXPECT_EQ(SequenceOf(0, 2), 7u);
    Notation notation;
    notation.SetReportSequence(5);
    store.New(notation, 9);
    EXPECT_EQ(store.Count(), 10u);
    // Records never written read as the zero record, which no notation accepts.
    EXPECT_THROW(store.Read(notation, 0), InvalidNotation);
    EXPECT_EQ(notation.ReportSequence(), 5u);
}

TEST_F(NotationStoreTest, AnUnusableWorkingCopyFailsTheContentFile) {
    ::mkdir(fixture.WorkingCopy(0).c_str(), 0700); // a folder where the file belongs
    Notation notation = Numbered(0, 1);
    try {
        fixture.Store(0).Write(notation, 0);
        FAIL() << "the write went through";
    } catch (const MessageFileError& error) {
        EXPECT_EQ(&error.File(), fixture.content[0].get());
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(
        log[0].rfind("MFE: Turning FileIOError into MessageFileError in NotationFile::Write (", 0),
        0u)
        << log[0];
    // Nothing was taken: the rows are still what counts.
    EXPECT_TRUE(fixture.Store(0).DatabaseFlag());
    EXPECT_EQ(fixture.Store(0).Count(), 0u);
}

TEST_F(NotationStoreTest, ASaveMovesTheRecordsIntoTheDatabaseAndDeletesTheWorkingCopy) {
    for (std::uint32_t i = 0; i < 3; ++i)
        fixture.Store(0).Write(Numbered(i, 40 + i), i);
    fixture.Save();
    EXPECT_FALSE(Exists(fixture.WorkingCopy(0)));
    // A new notation file object reads the rows.
    EXPECT_TRUE(fixture.Store(0).DatabaseFlag());
    EXPECT_EQ(fixture.Store(0).Count(), 3u);
    EXPECT_EQ(SequenceOf(0, 1), 41u);
    // The check value is the complemented CRC of the records.
    EXPECT_NE(fixture.content[0]->NotationCheckValue(), 0u);

    // The first write copies the rows back into a working copy.
    fixture.Store(0).Write(Numbered(1, 99), 1);
    EXPECT_FALSE(fixture.Store(0).DatabaseFlag());
    EXPECT_EQ(ReadWhole(fixture.WorkingCopy(0)).size(), 3 * NotationBuffer::size);
    EXPECT_EQ(SequenceOf(0, 0), 40u);
    EXPECT_EQ(SequenceOf(0, 1), 99u);
}

TEST_F(NotationStoreTest, ARolledBackSaveKeepsTheWorkingCopyAndTheOldRows) {
    fixture.Store(0).Write(Numbered(0, 1), 0);
    fixture.Save();
    fixture.Store(0).Write(Numbered(0, 2), 0);
    SQLite::exec(fixture.db, "BEGIN");
    fixture.Store(0).WriteNotations(1, true);
    SQLite::exec(fixture.db, "ROLLBACK");
    EXPECT_TRUE(Exists(fixture.WorkingCopy(0)));
    EXPECT_EQ(SequenceOf(0, 0), 2u);
    SQLite::AutoStmt select =
        SQLite::prepare(fixture.db, "SELECT NotationBuffer FROM NOTATION_FILE", -1);
    SQLite::Stepper row(select);
    Notation stored;
    stored.Unpack(SQLite::column<NotationBuffer>(select, 0));
    EXPECT_EQ(stored.ReportSequence(), 1u);
}

TEST_F(NotationStoreTest, AFileWithoutRecordsSavesNoRows) {
    SQLite::exec(fixture.db, "INSERT INTO NOTATION_FILE VALUES ('site', 1, 0, NULL)");
    fixture.Store(0).Write(Numbered(0, 1), 0);
    fixture.content[0]->SiteDataContainsNotations(); // forget it: a fresh object, count 0
    ::unlink(fixture.WorkingCopy(0).c_str());
    SQLite::exec(fixture.db, "DELETE FROM NOTATION_FILE");
    fixture.Save();
    SQLite::AutoStmt count = SQLite::prepare(fixture.db, "SELECT COUNT(*) FROM NOTATION_FILE", -1);
    SQLite::Stepper row(count);
    EXPECT_EQ(SQLite::column_int(count, 0), 0);
}

TEST_F(NotationStoreTest, ANullOrShortRowReadsAsTheZeroRecord) {
    for (const char* value : {"NULL", "zeroblob(103)"}) {
        SCOPED_TRACE(value);
        SQLite::exec(fixture.db, "DELETE FROM NOTATION_FILE");
        SQLite::exec(fixture.db,
                     (std::string("INSERT INTO NOTATION_FILE VALUES ('site', 1, 0, ") + value + ")")
                         .c_str());
        fixture.content[0]->SiteDataContainsNotations();
        ASSERT_TRUE(fixture.Store(0).DatabaseFlag());
        Notation notation;
        EXPECT_THROW(fixture.Store(0).Read(notation, 0), InvalidNotation);
    }
}

TEST_F(NotationStoreTest, RestoringRebuildsTheIndexFromTheRows) {
    Notation action = Numbered(0, 1);
    action.GetActionState().m_actionFlags = 0x11;
    action.SetOffer(true);
    Notation analysis = Numbered(1, 1);
    analysis.GetActionState().m_actionFlags = 0x41;
    fixture.Store(0).Write(action, 0);
    fixture.Store(0).Write(analysis, 1);
    fixture.Save();

    ChecksumReceiver checksum;
    NotationFile::RestoreNotations(*fixture.content[0], checksum, 1, advice);
    EXPECT_EQ(target.calls, (std::vector<std::string>{
                                "advice 0 id 1000 flags 8208 range 0-5 parent 0 clearAnalyzed",
                                "advice 1 id 1001 flags 16 range 10-15 parent 0 notAction"}));
    EXPECT_EQ(checksum.Checksum(), fixture.content[0]->NotationCheckValue());
    EXPECT_TRUE(fixture.Store(0).DatabaseFlag());
    EXPECT_TRUE(log.empty());
}

TEST_F(NotationStoreTest, AParentDistanceBeyondTheRowsMakesTheFileBeReadAgain) {
    for (std::uint32_t i = 0; i < 7; ++i) {
        Notation notation = Numbered(i, 1);
        notation.SetReportSequence(i);
        fixture.Store(0).Write(notation, i);
    }
    Notation far(9, {MessageFlag::leaf, 1, 2, 7});
    fixture.Store(0).Write(far, 6);
    fixture.Save();
    ChecksumReceiver checksum;
    NotationFile::RestoreNotations(*fixture.content[0], checksum, 1, advice);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"reread from scratch"}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("NotationFile::RestoreNotations bad notation database file ", 0), 0u)
        << log[0];

    target.calls.clear();
    log.clear();
    target.changed = true;
    NotationFile::RestoreNotations(*fixture.content[1], checksum, 2, advice);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"reread with holder"}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("NotationFile::RestoreNotations file changed ", 0), 0u) << log[0];
}

TEST_F(NotationStoreTest, BufferedWritesOfAdjacentRecordsGoOutInOneWrite) {
    StoredNotationFile& store = fixture.Store(0);
    StoredNotationFile::SetBufferedWrite(true);
    const std::uint64_t before = StoredNotationFile::WriteCount();
    for (std::uint32_t index : {5u, 6u, 4u, 7u})
        store.Write(Numbered(index, index), index);
    EXPECT_EQ(StoredNotationFile::WriteCount(), before);
    EXPECT_EQ(SequenceOf(0, 6), 6u); // read out of the area
    store.Write(Numbered(9, 9), 9);
    EXPECT_EQ(StoredNotationFile::WriteCount(), before + 1);
    const std::string bytes = ReadWhole(fixture.WorkingCopy(0));
    ASSERT_EQ(bytes.size(), 8 * NotationBuffer::size);
    EXPECT_EQ(bytes.substr(0, 416), std::string(416, '\0'));
    StoredNotationFile::SetBufferedWrite(false);
    EXPECT_EQ(StoredNotationFile::WriteCount(), before + 2);
    for (std::uint32_t index : {4u, 5u, 6u, 7u, 9u})
        EXPECT_EQ(SequenceOf(0, index), index);
}

TEST_F(NotationStoreTest, TheFortiethConsecutiveRecordFlushesTheFirstThirtyNine) {
    StoredNotationFile& store = fixture.Store(0);
    StoredNotationFile::SetBufferedWrite(true);
    const std::uint64_t before = StoredNotationFile::WriteCount();
    for (std::uint32_t index = 0; index < 39; ++index)
        store.Write(Numbered(index, 1), index);
    EXPECT_EQ(StoredNotationFile::WriteCount(), before);
    store.Write(Numbered(39, 1), 39);
    EXPECT_EQ(StoredNotationFile::WriteCount(), before + 1);
    EXPECT_EQ(ReadWhole(fixture.WorkingCopy(0)).size(), 39 * NotationBuffer::size);
}

TEST_F(NotationStoreTest, BufferMisuseIsRefused) {
    StoredNotationFile& store = fixture.Store(0);
    NotationFileBuffer& buffer = NotationFileBuffer::The();
    StoredNotationFile::SetBufferedWrite(true);
    store.Write(Numbered(3, 1), 3);
    std::uint8_t* place = buffer.GetNotationBuffer(&store, 3);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(buffer.GetNotationBuffer(&store, 4), nullptr);
    NotationBuffer record;
    Numbered(4, 1).Pack(record);
    EXPECT_THROW(buffer.AddNotation(&store, 4, record), AddNotationWhileOutstandingReference);
    EXPECT_THROW(buffer.ReleaseNotationBuffer(place + 104), InvalidNotationBufferRelease);
    buffer.ReleaseNotationBuffer(place);
    EXPECT_THROW(buffer.AddNotation(&store, 8, record), NotationFileBufferError);
    EXPECT_THROW(buffer.AddNotation(&fixture.Store(1), 4, record), NotationFileBufferError);
    buffer.AddNotation(&store, 2, record);
    buffer.AddNotation(&store, 1, record);
    buffer.AddNotation(&store, 4, record);
    EXPECT_EQ(buffer.Outstanding(), 0);
}

TEST_F(NotationStoreTest, RepeatedSavesOfEveryRecordKeepTheDatabaseBounded) {
    SQLite::exec(fixture.db, "PRAGMA journal_mode = WAL");
    constexpr std::uint32_t records = 1000;
    off_t largest = 0;
    for (std::uint32_t save = 1; save <= 200; ++save) {
        StoredNotationFile::SetBufferedWrite(true);
        for (std::uint32_t index = 0; index < records; ++index)
            fixture.Store(0).Write(Numbered(index, save), index);
        StoredNotationFile::SetBufferedWrite(false);
        fixture.Save();
        ASSERT_FALSE(Exists(fixture.WorkingCopy(0))) << save;
        struct stat database {};
        struct stat wal {};
        ::stat((fixture.folder + "/site.db").c_str(), &database);
        ::stat((fixture.folder + "/site.db-wal").c_str(), &wal);
        if (save > 20) largest = std::max(largest, database.st_size + wal.st_size);
    }
    SQLite::AutoStmt count = SQLite::prepare(fixture.db, "SELECT COUNT(*) FROM NOTATION_FILE", -1);
    SQLite::Stepper row(count);
    EXPECT_EQ(SQLite::column_int(count, 0), static_cast<int>(records));
    EXPECT_EQ(SequenceOf(0, 999), 200u);
    // 1,000 records of 104 bytes with their keys, and a WAL that is checkpointed as it goes.
    EXPECT_LT(largest, 8 * 1024 * 1024);
}

// Two content-file locations of record 7, for the buffered references.
struct BufferedReferenceTest : NotationStoreTest {
    void SetUp() override {
        NotationStoreTest::SetUp();
        location = std::make_unique<MessageLocation>(*fixture.content[0], 7,
                                                     MessageLocation::Range{70, 75}, 0,
                                                     InspectionFingerprint{}, 1007);
        StoredNotationFile::SetBufferedWrite(true);
        fixture.Store(0).Write(Numbered(7, 1), 7);
    }
    void TearDown() override {
        location.reset();
        NotationStoreTest::TearDown();
    }
    std::unique_ptr<MessageLocation> location;
};

TEST_F(BufferedReferenceTest, TwoReferencesShareTheBufferedRecord) {
    {
        BufferedNotationReference first(*location);
        BufferedNotationReference second(*location);
        ASSERT_TRUE(first.Shared());
        EXPECT_EQ(first.operator->(), second.operator->());
        EXPECT_EQ(NotationFileBuffer::The().Outstanding(), 2);
        second.Set()->SetReportSequence(8);
    }
    EXPECT_EQ(NotationFileBuffer::The().Outstanding(), 0);
    EXPECT_EQ(SequenceOf(0, 7), 8u);
    EXPECT_GT(fixture.site.changed, 0);
}

TEST_F(BufferedReferenceTest, AChangeByAnEarlierReleasedSharerIsKept) {
    {
        BufferedNotationReference reader(*location);
        {
            BufferedNotationReference writer(*location);
            writer.SetMutable()->SetReportSequence(9);
        }
        EXPECT_EQ(reader->ReportSequence(), 9u);
    }
    EXPECT_EQ(SequenceOf(0, 7), 9u);
    EXPECT_TRUE(log.empty());
}

TEST_F(BufferedReferenceTest, WithoutTheRecordInTheBufferTheCacheIsUsed) {
    StoredNotationFile::SetBufferedWrite(false);
    {
        BufferedNotationReference reference(*location);
        EXPECT_FALSE(reference.Shared());
        reference.Set()->SetReportSequence(4);
    }
    NotationCache::TheNotationCache().ReleaseAll();
    EXPECT_EQ(SequenceOf(0, 7), 4u);
}

// The open-descriptor cache.
struct OpenFileCacheTest : ::testing::Test {
    void SetUp() override {
        ContentLog::SetEntryWriter([this](std::string_view text) { log.emplace_back(text); });
        for (int i = 0; i < 9; ++i)
            files.push_back(std::make_unique<OpenReadWriteFileCache>(FileLocation(
                EncodingCast<UStringRef<UTF8>>(folder.Child("f" + std::to_string(i)).c_str()))));
    }
    void TearDown() override {
        files.clear();
        ContentLog::SetEntryWriter({});
    }
    Testing::TemporaryFolder folder;
    std::vector<std::unique_ptr<OpenReadWriteFileCache>> files;
    std::vector<std::string> log;
};

TEST_F(OpenFileCacheTest, TheNinthFileClosesTheLeastRecentlyReleasedIdleOne) {
    const std::uint32_t before = OpenReadWriteFileCache::OpenCount();
    ASSERT_EQ(before, 0u);
    for (int i = 0; i < 8; ++i) {
        files[i]->Open();
        files[i]->Close();
    }
    // File 0 is used again: file 1 becomes the least recently released.
    files[0]->Open();
    files[0]->Close();
    EXPECT_EQ(OpenReadWriteFileCache::OpenCount(), 8u);
    files[8]->Open();
    EXPECT_EQ(OpenReadWriteFileCache::OpenCount(), 8u);
    EXPECT_FALSE(files[1]->IsOpen());
    EXPECT_TRUE(files[0]->IsOpen());
    files[8]->Close();
    EXPECT_TRUE(Exists(folder.Child("f8")));
}

TEST_F(OpenFileCacheTest, NineFilesInUseAllStayOpenAndTheCountComesBack) {
    for (auto& file : files)
        file->Open();
    EXPECT_EQ(OpenReadWriteFileCache::OpenCount(), 9u);
    for (auto& file : files)
        file->Close();
    files[0]->RealClose();
    EXPECT_EQ(OpenReadWriteFileCache::OpenCount(), 8u);
}

TEST_F(OpenFileCacheTest, AFailingCloseIsLoggedAndIgnored) {
    files[0]->Open();
    files[0]->Close();
    ::close(files[0]->Descriptor()); // the descriptor is gone behind the cache's back
    files[0]->RealClose();
    EXPECT_FALSE(files[0]->IsOpen());
    EXPECT_EQ(OpenReadWriteFileCache::OpenCount(), 0u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("OpenReadWriteFileCache::RealClose - Close() failed (", 0), 0u)
        << log[0];
}

TEST_F(OpenFileCacheTest, AReadOnlyFileIsMadeWritable) {
    const std::string path = folder.WriteFile("f0", "x");
    ::chmod(path.c_str(), 0444);
    files[0]->Open();
    struct stat status {};
    ::stat(path.c_str(), &status);
    EXPECT_NE(status.st_mode & S_IWUSR, 0u);
    files[0]->Close();
}

} // namespace
