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

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

Notation Old(std::uint64_t id, std::uint32_t index, MessageFlags flags, std::uint16_t kind) {
    Notation notation(id, {flags, index * 10, index * 10 + 5, 0});
    notation.GetActionState().m_actionFlags = kind;
    notation.SetReportSequence(static_cast<std::uint32_t>(id));
    return notation;
}

struct NotationHolderTest : ::testing::Test {
    void SetUp() override {
        ContentLog::SetEntryWriter([this](std::string_view text) { log.emplace_back(text); });
    }
    void TearDown() override { ContentLog::SetEntryWriter({}); }
    FileLocation Result() const {
        return FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child("result").c_str()));
    }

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
        fixture.Store(0).Write(Old(42, 0, c.flags, c.kind), 0);
        std::vector<std::uint64_t> removed;
        {
            NotationHolder holder(*fixture.content[0]);
            if (c.takeOver)
                holder.TransferNotation(*fixture.content[0], 42, 0, {MessageFlag::leaf, 0, 5, 0},
                                        false);
            holder.TransferRemaining(
                Result(), [&](std::uint64_t id, MessageFileOwner&) { removed.push_back(id); });
            holder.Commit();
        }
        EXPECT_EQ(ReadText(folder.Child("result")), c.listed);
        EXPECT_EQ(removed.size(), c.takeOver ? 0u : 1u);
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(NotationHolderTest, TheListIsAppended) {
    folder.WriteFile("result", "!7\r\n");
    fixture.Store(0).Write(Old(42, 0, MessageFlag::leaf | MessageFlag::relevant, 0x21), 0);
    NotationHolder holder(*fixture.content[0]);
    holder.TransferRemaining(Result(), nullptr);
    EXPECT_EQ(ReadText(folder.Child("result")), "!7\r\n!42\r\n");
}

TEST_F(NotationHolderTest, AMessageKeepsItsStateAtItsNewPlace) {
    fixture.Store(0).Write(Old(5, 0, MessageFlag::leaf | MessageFlag::userRead, 0x11), 0);
    fixture.Store(0).Write(Old(6, 1, MessageFlag::leaf, 0x11), 1);
    {
        NotationHolder holder(*fixture.content[0]);
        EXPECT_EQ(fixture.Store(0).Count(), 0u);
        const MessageFlags flags = holder.TransferNotation(*fixture.content[0], 5, 3,
                                                           {MessageFlag::leaf, 30, 40, 1}, false);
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
    EXPECT_EQ(moved.LocationData().rangeBegin, 30u);
    EXPECT_EQ(moved.LocationData().parentDistance, 1u);
    EXPECT_EQ(fixture.Store(0).Count(), 4u);
}

TEST_F(NotationHolderTest, ARolledBackHolderPutsTheOldRecordsBack) {
    for (std::uint32_t i = 0; i < 3; ++i)
        fixture.Store(0).Write(Old(10 + i, i, MessageFlag::leaf, 0x11), i);
    fixture.Save(); // the records are rows now: the holder copies them out first
    {
        NotationHolder holder(*fixture.content[0]);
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
    Notation inner(2, {MessageFlag::multiActionGroup, 1, 4, 1});
    fixture.Store(0).Write(inner, 1);
    fixture.Store(0).Write(Old(3, 2, MessageFlag::leaf, 0x11), 2);
    NotationHolderItem item(*fixture.content[0]);
    ASSERT_EQ(item.Entries().size(), 2u);
    EXPECT_EQ(item.Entries()[0].id, 1u);
    EXPECT_EQ(item.Entries()[1].id, 3u);
    EXPECT_EQ(item.FindDravinID(3), 2);
    EXPECT_EQ(item.FindDravinID(4), -1);
}

} // namespace
