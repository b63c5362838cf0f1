// Carrying notations over to the next version of a content file, listing what did not survive,
// and rolling back.
#include "agent/sites/notation/NotationHolder.h"
#include "agent/sites/notation/tests/NotationStoreSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

using namespace NotationStoreTesting;

namespace {

// Binary mode keeps the "\r\n" endings as written, so the expected strings can spell them out. A
// file that cannot be opened reads as an empty string, which lets a case expecting "" pass whether
// or not a list was created.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Any failure of stat counts as absent, not just a missing file.
bool FileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// The range follows from the index, so index 1 gives 10 to 15 and index 3 would give 30 to 35. The
// report sequence repeats the low 32 bits of the id, so a test can tell that a record's state
// travelled together with its id.
Notation Old(std::uint64_t id, std::uint32_t index, MessageFlags flags, std::uint16_t kind) {
    Notation notation(id, {flags, index * 10, index * 10 + 5, 0});
    notation.GetActionState().m_actionFlags = kind;
    notation.SetReportSequence(static_cast<std::uint32_t>(id));
    return notation;
}

struct NotationHolderTest : ::testing::Test {
    void SetUp() override {
        // The writer captures this fixture, so TearDown has to replace it before the log vector is
        // destroyed.
        ContentLog::SetEntryWriter([this](std::string_view text) { log.emplace_back(text); });
    }
    void TearDown() override { ContentLog::SetEntryWriter({}); }
    FileLocation Result() const {
        return FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child("result").c_str()));
    }

    // The order of these members matters: the store fixture takes the folder's path and the
    // target's address, so both must be built before it and outlive it.
    Testing::TemporaryFolder folder;
    RecordingTarget target;
    StoreFixture fixture{folder.Path(), 1, &target};
    std::vector<std::string> log;
};

TEST_F(NotationHolderTest, UntakenEntriesAreListedByTheirMarks) {
    struct Case {
        const char* what;
        MessageFlags flags;
        std::uint16_t kind;
        bool takeOver;
        std::string listed;
    };
    // A kind of 0x21 is listed if the old record was relevant, with "-" when userNotify is set and
    // "!" when it is not. A kind of 0x11, a record without the relevant flag, and one that was
    // taken over leave the list empty.
    const Case cases[] = {
        {"marks 0x6", MessageFlag::leaf | MessageFlag::relevant | MessageFlag::userNotify, 0x21,
         false, "-42\r\n"},
        {"marks 0x4", MessageFlag::leaf | MessageFlag::relevant, 0x21, false, "!42\r\n"},
        {"marks 0x5", MessageFlag::leaf | MessageFlag::relevant, 0x21, true, ""},
        {"an action is not listed", MessageFlag::leaf | MessageFlag::relevant, 0x11, false, ""},
        {"never relevant", MessageFlag::leaf, 0x21, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(folder.Child("result").c_str());
        // All cases share one store, so each one overwrites index 0 with its own record 42.
        fixture.Store(0).Write(Old(42, 0, c.flags, c.kind), 0);
        std::vector<std::uint64_t> removed;
        {
            NotationHolder holder(*fixture.content[0]);
            // Taking 42 over removes it from what remains, so TransferRemaining then has nothing
            // to list and nothing to hand to the callback.
            if (c.takeOver)
                holder.TransferNotation(*fixture.content[0], 42, 0, {MessageFlag::leaf, 0, 5, 0},
                                        false);
            holder.TransferRemaining(
                Result(), [&](std::uint64_t id, MessageFileOwner&) { removed.push_back(id); });
            holder.Commit();
        }
        EXPECT_EQ(ReadText(folder.Child("result")), c.listed);
        // The callback is wider than the list: it also gets the untaken ids that are not listed,
        // such as the 0x11 action and the record that was not relevant.
        EXPECT_EQ(removed.size(), c.takeOver ? 0u : 1u);
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(NotationHolderTest, TheListIsAppended) {
    folder.WriteFile("result", "!7\r\n");
    fixture.Store(0).Write(Old(42, 0, MessageFlag::leaf | MessageFlag::relevant, 0x21), 0);
    NotationHolder holder(*fixture.content[0]);
    // The callback may be null. The holder is still open and uncommitted when the file is read
    // below, so the list is on disk as soon as this call returns.
    holder.TransferRemaining(Result(), nullptr);
    EXPECT_EQ(ReadText(folder.Child("result")), "!7\r\n!42\r\n");
}

TEST_F(NotationHolderTest, AMessageKeepsItsStateAtItsNewPlace) {
    fixture.Store(0).Write(Old(5, 0, MessageFlag::leaf | MessageFlag::userRead, 0x11), 0);
    fixture.Store(0).Write(Old(6, 1, MessageFlag::leaf, 0x11), 1);
    {
        NotationHolder holder(*fixture.content[0]);
        // Building the holder moves the old records out, leaving the store empty for the new
        // version's records.
        EXPECT_EQ(fixture.Store(0).Count(), 0u);
        const MessageFlags flags = holder.TransferNotation(*fixture.content[0], 5, 3,
                                                           {MessageFlag::leaf, 30, 40, 1}, false);
        // The caller passed just leaf; userRead comes from the old record with the same id.
        EXPECT_EQ(flags, MessageFlag::leaf | MessageFlag::userRead);
        // A new message that is neither leaf nor group leader starts relevant.
        const MessageFlags fresh =
            holder.TransferNotation(*fixture.content[0], 77, 0, {0, 0, 50, 0}, false);
        EXPECT_TRUE(fresh & MessageFlag::relevant);
        holder.Commit();
    }
    EXPECT_FALSE(FileExists(fixture.folder + "/notes1.tmp"));
    Notation moved;
    fixture.Store(0).Read(moved, 3);
    EXPECT_EQ(moved.DravinID(), 5u);
    EXPECT_EQ(moved.ReportSequence(), 5u);
    // The range and parent distance are those given to TransferNotation, not the 0 to 5 and 0 of
    // the old record.
    EXPECT_EQ(moved.LocationData().rangeBegin, 30u);
    EXPECT_EQ(moved.LocationData().parentDistance, 1u);
    // The count follows the highest index written, not the number of writes: indexes 0 and 3 give
    // 4.
    EXPECT_EQ(fixture.Store(0).Count(), 4u);
}

TEST_F(NotationHolderTest, ARolledBackHolderPutsTheOldRecordsBack) {
    for (std::uint32_t i = 0; i < 3; ++i)
        fixture.Store(0).Write(Old(10 + i, i, MessageFlag::leaf, 0x11), i);
    fixture.Save(); // the records are rows now: the holder copies them out first
    {
        NotationHolder holder(*fixture.content[0]);
        // No Commit follows, so leaving this scope rolls back: record 99 must go and the three old
        // ones return.
        holder.TransferNotation(*fixture.content[0], 99, 0, {MessageFlag::leaf, 0, 1, 0}, false);
    }
    EXPECT_FALSE(FileExists(fixture.folder + "/notes1.tmp"));
    EXPECT_EQ(fixture.Store(0).Count(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        Notation notation;
        fixture.Store(0).Read(notation, i);
        EXPECT_EQ(notation.DravinID(), 10u + i);
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(NotationHolderTest, NestedGroupMessagesAreNotKeptTwice) {
    fixture.Store(0).Write(Old(1, 0, MessageFlag::multiActionGroup, 0x11), 0);
    // A group one step below another group. It is left out of the entries, while the leaf after it
    // stays.
    Notation inner(2, {MessageFlag::multiActionGroup, 1, 4, 1});
    fixture.Store(0).Write(inner, 1);
    fixture.Store(0).Write(Old(3, 2, MessageFlag::leaf, 0x11), 2);
    NotationHolderItem item(*fixture.content[0]);
    ASSERT_EQ(item.Entries().size(), 2u);
    EXPECT_EQ(item.Entries()[0].id, 1u);
    EXPECT_EQ(item.Entries()[1].id, 3u);
    // The result is the record's index in the store, here 2, and not its position in Entries,
    // which is 1. An unknown id gives -1.
    EXPECT_EQ(item.FindDravinID(3), 2);
    EXPECT_EQ(item.FindDravinID(4), -1);
}

} // namespace

namespace {

// The content files the committed holder drops go through their site: here the fixture lets go
// of its own pointer before the file is deleted.
struct DroppingSite : QuietSite {
    // The fixture's unique_ptr must release the file first, or it would be deleted a second time
    // later. The slot stays in the vector as null, so the other files keep their positions.
    void DeleteMessageFile(MessageFile* file) override {
        dropped.push_back(file->Id());
        for (auto& owned : fixture->content)
            if (owned.get() == file) owned.release();
        delete file;
    }
    StoreFixture* fixture = nullptr;
    std::vector<std::uint32_t> dropped;
};

// The store fixture starts with no files, and SetUp adds two that belong to the dropping site.
// They get ids 11 and 12 and hold notations 100, 101 and 200, 201.
struct DeletingHolderTest : ::testing::Test {
    void SetUp() override {
        ContentLog::SetEntryWriter([this](std::string_view text) { log.emplace_back(text); });
        site.fixture = &fixture;
        for (std::uint32_t id : {1u, 2u}) {
            const std::string path = folder.Child("kept" + std::to_string(id));
            fixture.content.push_back(std::make_unique<MessageFile>(
                site, FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()))));
            fixture.content.back()->SetId(id + 10);
            for (std::uint32_t i = 0; i < 2; ++i)
                fixture.Store(id - 1).Write(Old(100 * id + i, i, MessageFlag::leaf, 0x11), i);
        }
    }
    void TearDown() override {
        // The site is declared after the fixture and so is destroyed before it; without this the
        // files would outlive their site.
        fixture.content.clear(); // before the site they belong to
        ContentLog::SetEntryWriter({});
    }
    // Takes the position counted from one, not the file id: Copy(2, ".tmp") names notes12.tmp.
    std::string Copy(std::uint32_t id, const char* extension) const {
        return fixture.folder + "/notes" + std::to_string(id + 10) + extension;
    }

    Testing::TemporaryFolder folder;
    RecordingTarget target;
    StoreFixture fixture{folder.Path(), 0, &target};
    DroppingSite site;
    std::vector<std::string> log;
};

} // namespace

TEST_F(DeletingHolderTest, ACommittedHolderDropsTheFilesPreparedForDeletionAndTheirRecords) {
    MessageFile& kept = *fixture.content[0];
    {
        NotationHolder holder(kept);
        // This makes the going file's records available as a source, which is why 201 is found
        // below although the target is the kept file.
        holder.PrepareToDelete(*fixture.content[1]);
        // The going file's message moves to the kept file.
        holder.TransferNotation(kept, 201, 0, {MessageFlag::leaf, 0, 1, 0}, false);
        holder.Commit();
    }
    EXPECT_EQ(site.dropped, std::vector<std::uint32_t>{12});
    EXPECT_EQ(fixture.content[1], nullptr);
    EXPECT_EQ(site.FirstMessageFile(), &kept);
    EXPECT_EQ(kept.Next(), nullptr);
    for (const char* extension : {".dat", ".tmp"})
        EXPECT_FALSE(FileExists(Copy(2, extension))) << extension;
    EXPECT_FALSE(FileExists(Copy(1, ".tmp")));
    Notation carried;
    fixture.Store(0).Read(carried, 0);
    // Index 0 held notation 100 before; since it was not transferred, 201 now stands in its place.
    EXPECT_EQ(carried.DravinID(), 201u);
    EXPECT_EQ(carried.ReportSequence(), 201u);
    EXPECT_TRUE(log.empty());
}

TEST_F(DeletingHolderTest, DeletingByHandHappensOnceAndARolledBackHolderDeletesNothing) {
    {
        NotationHolder holder;
        holder.PrepareToDelete(*fixture.content[1]);
        holder.DeleteMessageFiles();
        // The second call, and the Commit after it, must find nothing left to delete; the site
        // would otherwise record 12 again.
        holder.DeleteMessageFiles();
        holder.Commit();
    }
    EXPECT_EQ(site.dropped, std::vector<std::uint32_t>{12});
    EXPECT_FALSE(FileExists(Copy(2, ".tmp")));

    {
        NotationHolder holder;
        // Neither deleted by hand nor committed, so the destructor has to give the file its
        // records back.
        holder.PrepareToDelete(*fixture.content[0]);
    }
    // The single entry is still the 12 from the first half.
    EXPECT_EQ(site.dropped.size(), 1u);
    ASSERT_NE(fixture.content[0], nullptr);
    EXPECT_EQ(fixture.Store(0).Count(), 2u);
    Notation back;
    fixture.Store(0).Read(back, 1);
    EXPECT_EQ(back.DravinID(), 101u);
    EXPECT_FALSE(FileExists(Copy(1, ".tmp")));
    EXPECT_TRUE(log.empty());
}
