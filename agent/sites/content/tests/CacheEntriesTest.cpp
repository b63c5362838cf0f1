// The cache entries of notations and messages: creating, loading, changing and writing back a
// notation, reading a message's subject and body offset, and the raw reader of content files.
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/Message.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/MessageReference.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/content/tests/NotationFileDouble.h"

#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct StoreFailure : DebuggableException {};

// Records what the entries ask of a file's notation store.
struct RecordingStore : NotationFileDouble {
    void New(Notation&, std::uint32_t index) override {
        calls.push_back("New " + std::to_string(index));
    }
    void Read(Notation& notation, std::uint32_t index) override {
        calls.push_back("Read " + std::to_string(index));
        notation.SetDateAnalyzed(storedAnalyzed);
    }
    void Write(const Notation& notation, std::uint32_t index) override {
        if (failWrites && plainFailure) throw 7;
        if (failWrites) throw StoreFailure();
        calls.push_back("Write " + std::to_string(index));
        written.push_back(notation.DateChanged());
    }
    std::vector<std::string> calls;
    std::vector<Instant> written;
    Instant storedAnalyzed;
    bool failWrites = false;
    bool plainFailure = false;
};

struct CountingSite : QuietMessageFileOwner {
    void MarkChanged() override { ++changed; }
    int changed = 0;
};

FileLocation ContentLocation(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

struct CacheEntriesTest : ::testing::Test {
    void SetUp() override {
        NotationFile::SetFactory([this](MessageFile&) {
            auto made = std::make_unique<RecordingStore>();
            store = made.get();
            return made;
        });
        ContentLog::SetEntryWriter([this](std::string_view text) { log.emplace_back(text); });
    }
    void TearDown() override {
        NotationFile::SetFactory({});
        ContentLog::SetEntryWriter({});
    }
    // A content file holding `text`, with a location for the message at [begin, end).
    MessageLocation& At(const std::string& text, std::uint32_t begin, std::uint32_t end) {
        file =
            std::make_unique<MessageFile>(site, ContentLocation(folder.WriteFile("content", text)));
        location = std::make_unique<MessageLocation>(*file, 4, MessageLocation::Range{begin, end},
                                                     0, InspectionFingerprint{}, 99);
        return *location;
    }
    MessageLocation& Plain(MessageFlags flags = 0) {
        MessageLocation& at = At("x", 0, 1);
        at.PatchFlags(flags);
        return at;
    }

    Testing::TemporaryFolder folder;
    CountingSite site;
    std::unique_ptr<MessageFile> file;
    std::unique_ptr<MessageLocation> location;
    RecordingStore* store = nullptr;
    std::vector<std::string> log;
};

// Notation entries.

TEST_F(CacheEntriesTest, ANewEntryOfARelevantMessageIsDatedTrueNowAndCreatedInTheStore) {
    MessageLocation& at = Plain(MessageFlag::relevant | MessageFlag::leaf);
    const Instant before = Instant::Now();
    CachedNotation entry(at, nullptr, true, 1234);
    EXPECT_TRUE(entry.Dirty());
    EXPECT_GE(entry.DateTrue(), before);
    EXPECT_LE(entry.DateTrue(), Instant::Now());
    EXPECT_EQ(entry.DateFalse(), Instant());
    EXPECT_EQ(entry.DravinID(), 1234u);
    EXPECT_EQ(entry.Flags(), MessageFlag::relevant | MessageFlag::leaf);
    EXPECT_EQ(entry.GetActionState(), ActionState());
    EXPECT_EQ(store->calls, std::vector<std::string>{"New 4"});
    EXPECT_EQ(at.GetCachedNotation(), &entry);
}

TEST_F(CacheEntriesTest, ANewEntryOfAnIrrelevantMessageIsDatedFalseNow) {
    MessageLocation& at = Plain();
    const Instant before = Instant::Now();
    CachedNotation entry(at, nullptr, true, 1);
    EXPECT_EQ(entry.DateTrue(), Instant());
    EXPECT_GE(entry.DateFalse(), before);
}

TEST_F(CacheEntriesTest, AStoredEntryIsReadCleanAndDetachesWhenDestroyed) {
    MessageLocation& at = Plain();
    {
        CachedNotation entry(at, nullptr, false, 1);
        EXPECT_FALSE(entry.Dirty());
        EXPECT_EQ(store->calls, std::vector<std::string>{"Read 4"});
        EXPECT_TRUE(at.IsCached());
    }
    EXPECT_FALSE(at.IsCached());
    EXPECT_EQ(store->calls, std::vector<std::string>{"Read 4"});
}

TEST_F(CacheEntriesTest, AChangeIsNeverDatedBeforeTheAnalysis) {
    MessageLocation& at = Plain();
    CachedNotation entry(at, nullptr, false, 1);
    entry.SetDateAnalyzed(Instant::Now() + TimeInterval(3600LL * 1000000));
    Notation* notation = entry.SettableNotation();
    EXPECT_EQ(notation, &entry);
    EXPECT_TRUE(entry.Dirty());
    EXPECT_EQ(site.changed, 1);
    EXPECT_EQ(entry.DateAnalyzed(), entry.DateChanged() - TimeInterval(1000000));

    const Instant past(1000000);
    entry.SetDateAnalyzed(past);
    entry.SettableNotation();
    EXPECT_EQ(entry.DateAnalyzed(), past);
}

TEST_F(CacheEntriesTest, AMutableNotationLeavesTheDatesAlone) {
    MessageLocation& at = Plain();
    CachedNotation entry(at, nullptr, false, 1);
    const Instant changed = entry.DateChanged();
    entry.SetMutableNotation();
    EXPECT_TRUE(entry.Dirty());
    EXPECT_EQ(site.changed, 1);
    EXPECT_EQ(entry.DateChanged(), changed);
}

TEST_F(CacheEntriesTest, ADirtyEntryIsWrittenBackOnceWhenDestroyed) {
    MessageLocation& at = Plain();
    auto entry = std::make_unique<CachedNotation>(at, nullptr, false, 1);
    entry->SetMutableNotation();
    entry.reset();
    EXPECT_EQ(store->calls, (std::vector<std::string>{"Read 4", "Write 4"}));
}

TEST_F(CacheEntriesTest, ADirtyEntryOfASideLinedFileIsWrittenOnlyByFlush) {
    MessageLocation& at = Plain();
    file->SetSideLined(true);
    auto entry = std::make_unique<CachedNotation>(at, nullptr, true, 1);
    entry.reset();
    EXPECT_EQ(store->calls, std::vector<std::string>{"New 4"});

    entry = std::make_unique<CachedNotation>(at, nullptr, true, 1);
    entry->Flush();
    EXPECT_FALSE(entry->Dirty());
    entry->Flush();
    EXPECT_EQ(store->calls, (std::vector<std::string>{"New 4", "New 4", "Write 4"}));
}

TEST_F(CacheEntriesTest, AFailedFlushKeepsTheChangeForTheNextFlush) {
    MessageLocation& at = Plain();
    CachedNotation entry(at, nullptr, false, 1);
    entry.SettableNotation();
    store->failWrites = true;
    EXPECT_THROW(entry.Flush(), StoreFailure);
    EXPECT_TRUE(entry.Dirty());
    store->failWrites = false;
    entry.Flush();
    EXPECT_FALSE(entry.Dirty());
    EXPECT_EQ(store->written, std::vector<Instant>{entry.DateChanged()});
}

TEST_F(CacheEntriesTest, AChangeThatTheDestructorCannotWriteIsLoggedAsLost) {
    MessageLocation& at = Plain();
    auto entry = std::make_unique<CachedNotation>(at, nullptr, false, 1);
    entry->SettableNotation();
    store->failWrites = true;
    EXPECT_NO_THROW(entry.reset());
    EXPECT_FALSE(at.IsCached());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("unsaved notation of message 4 of "), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("content"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("is lost"), std::string::npos) << log[0];
}

TEST_F(CacheEntriesTest, AFailureOfAnyKindInTheDestructorIsLoggedAndStaysInside) {
    MessageLocation& at = Plain();
    auto entry = std::make_unique<CachedNotation>(at, nullptr, true, 1);
    store->failWrites = true;
    store->plainFailure = true;
    EXPECT_NO_THROW(entry.reset());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("is lost (an unknown failure)"), std::string::npos) << log[0];
}

TEST_F(CacheEntriesTest, AStoreFailureLeavesTheConstructor) {
    MessageLocation& at = Plain();
    NotationFile::SetFactory(
        [](MessageFile&) -> std::unique_ptr<NotationFile> { throw StoreFailure(); });
    EXPECT_THROW(CachedNotation(at, nullptr, false, 1), StoreFailure);
    EXPECT_FALSE(at.IsCached());
}

// Message entries.

struct MessageCase {
    const char* name;
    std::string text;
    std::uint32_t begin, end;
    const char* subject; // null: none read
    std::uint32_t bodyStart;
};

class MessageHeaderTest : public CacheEntriesTest,
                          public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessageHeaderTest, SubjectAndBodyStart) {
    const MessageCase& c = GetParam();
    const Message message(At(c.text, c.begin, c.end));
    EXPECT_EQ(message.Start(), c.begin);
    EXPECT_EQ(message.BodyStart(), c.bodyStart);
    if (c.subject) {
        ASSERT_NE(message.Subject(), nullptr);
        EXPECT_EQ(std::string(message.Subject()), c.subject);
        EXPECT_FALSE(message.Reading());
    } else {
        EXPECT_EQ(message.Subject(), nullptr);
        EXPECT_TRUE(message.Reading());
    }
    EXPECT_TRUE(file->CanClose());
}

const std::string longSubject(300, 's');
const std::string keptSubject(256, 's');
const std::string junk = "0123456789";

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageHeaderTest,
    ::testing::Values(
        MessageCase{"Subject", "Subject: Patch 1\nX-A: b\n\nbody\n", 0, 30, "Patch 1", 25},
        MessageCase{"CapitalName", "SUBJECT: Upper\r\n\r\nbody\r\n", 0, 24, "Upper", 18},
        MessageCase{"NoSubjectField", "X-A: b\n\nbody\n", 0, 13, "", 8},
        MessageCase{"AtAnOffset", junk + "Subject: Mid\n\nbody\n" + junk, 10, 29, "Mid", 24},
        MessageCase{"RangeEndsBeforeTheBody", "Subject: Cut\nX-A: b\n\nbody\n", 0, 15, nullptr, 0},
        MessageCase{"RangeEndsBeforeTheBodyAtAnOffset", junk + "Subject: Cut\n\nb\n", 10, 20,
                    nullptr, 10},
        MessageCase{"LongSubjectKeepsItsFirst256Bytes", "Subject: " + longSubject + "\n\nb\n", 0,
                    314, keptSubject.c_str(), 311},
        MessageCase{"BinarySubject", "Subject: \xff\xfe\x01\n\nb\n", 0, 17, "\xff\xfe\x01", 14}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheEntriesTest, AnUnreadableFileBecomesAMessageFileErrorForTheFile) {
    file = std::make_unique<MessageFile>(site, ContentLocation(folder.Child("absent")));
    const MessageLocation at(*file, 0, {0, 10}, 0, {}, 1);
    try {
        const Message message(at);
        FAIL() << "read a missing file";
    } catch (const MessageFileError& error) {
        EXPECT_EQ(&error.File(), file.get());
    }
    EXPECT_EQ(log, std::vector<std::string>{
                       "MFE: Turning ... into MessageFileError in Message constructor"});
    EXPECT_TRUE(file->CanClose());
}

TEST_F(CacheEntriesTest, AFileShorterThanTheRangeBecomesAMessageFileError) {
    MessageLocation& at = At("X-A: b\n", 0, 100);
    EXPECT_THROW(Message{at}, MessageFileError);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(file->CanClose());
}

TEST_F(CacheEntriesTest, AReferenceReadsTheMessageOnceAndATransferMovesTheEntries) {
    MessageLocation& at = At("Subject: Once\n\nb\n", 0, 17);
    {
        const MessageReference first(at);
        EXPECT_EQ(std::string(first->Subject()), "Once");
        const MessageReference second(at);
        EXPECT_EQ(&*second, &*first);
        EXPECT_EQ(at.GetCachedMessage()->m_referenceCount, 2u);
    }
    CachedMessage* cached = at.GetCachedMessage();
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->m_referenceCount, 0u);
    auto* notation = new CachedNotation(at, nullptr, false, 99);

    MessageLocation moved(*file, 0, {}, 0, {}, 0);
    MessageLocation::Transfer(at, moved);
    EXPECT_FALSE(at.IsCached());
    EXPECT_EQ(moved.GetCachedMessage(), cached);
    EXPECT_EQ(&cached->Creator(), &moved);
    EXPECT_EQ(&notation->Creator(), &moved);
}

TEST_F(CacheEntriesTest, TheRawReaderReadsExactlyOrFails) {
    MessageLocation& at = At("0123456789", 0, 10);
    OpenFileUse use(at.File());
    MessageFileReadingPath path(at.File());
    std::string bytes(4, '\0');
    path.Read(3, reinterpret_cast<std::uint8_t*>(bytes.data()), 4);
    EXPECT_EQ(bytes, "3456");
    EXPECT_ANY_THROW(path.Read(8, reinterpret_cast<std::uint8_t*>(bytes.data()), 4));
}

} // namespace
