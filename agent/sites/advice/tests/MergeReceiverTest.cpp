// Reading content files again into the advice list: the header fields that classify each message,
// the kind of content of each leaf, group membership, notations that follow their ids into the
// new version of a file, the background merge's own holders and the restore of stored notations
// through the merge.
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/MergeAdvisoryReceiver.h"
#include "agent/sites/advice/MergeBackgroundReceiver.h"
#include "agent/sites/advice/tests/RecordingManagers.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/NotationHolder.h"
#include "agent/sites/notation/tests/NotationStoreSupport.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/text/checksums/ChecksumReceiver.h"

#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace NotationStoreTesting;

namespace {

// A part of a digest: a message with its own header.
std::string Message(const std::string& headers, const std::string& body = "body") {
    return "--d\r\n" + headers + "\r\n" + body + "\r\n";
}

std::string Digest(const std::string& parts) {
    return "Content-Type: multipart/digest; boundary=\"d\"\r\n\r\n" + parts + "--d--\r\n";
}

std::string Related(const std::string& headers, const std::string& parts) {
    return Message("Content-Type: multipart/related; boundary=\"r\"\r\n" + headers,
                   parts + "--r--");
}

std::string Part(const std::string& type) {
    return "--r\r\nContent-Type: " + type + "\r\n\r\npart\r\n";
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// Header fields are read as bytes whatever the locale: every test runs under C and C.UTF-8.
class MergeReceiverTest : public ::testing::TestWithParam<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam())) << GetParam();
        AdviceList::Install(&list);
    }
    // The entries go before the content files that the store fixture owns.
    void TearDown() override {
        for (std::size_t i = 0; i < store.content.size(); ++i)
            list.Problematic(File(i), false);
        AdviceList::Install(nullptr);
    }

    MessageFile& File(std::size_t i = 0) { return *store.content[i]; }
    // Gives content file `i` the text, known and present.
    void Write(const std::string& text, std::size_t i = 0) {
        folder.WriteFile("content" + std::to_string(i + 1), text);
        File(i).SetFileMissing(false);
    }
    // Drops the file's entries, as the background evaluation does before it merges a changed
    // file.
    void Drop(std::size_t i = 0) {
        list.Problematic(File(i), false);
        File(i).SetFileMissing(false);
    }
    // Reads `text` as the new version of the first file through a merge reader.
    void Merge(const std::string& text, bool fromScratch = false) {
        Write(text);
        ASSERT_TRUE(RereadThroughMerge(list, File(), fromScratch));
    }
    std::uint16_t ContentKind(std::uint32_t index) {
        NotationReference notation(list[index]);
        return notation->GetActionState().m_actionFlags & ActionState::contentKindMask;
    }
    std::vector<std::uint64_t> Ids() {
        std::vector<std::uint64_t> ids;
        for (std::uint32_t i = 0; i < list.Count(); ++i)
            ids.push_back(list[i].DravinID());
        return ids;
    }

    Testing::TemporaryFolder folder;
    RecordingManagers managers;
    ContentAdviceList list;
    AdviceListRestoreTarget restore{list};
    StoreFixture store{folder.Path(), 2, &restore};
};

TEST_P(MergeReceiverTest, HeaderFieldsClassifyEachMessage) {
    struct Case {
        const char* headers;
        std::uint64_t id;
        MessageFlags set;
        MessageFlags clear;
    };
    const Case cases[] = {
        {"", 0, MessageFlag::includeApplicability, 0},
        {"X-Dravin-Id: 12 34\r\n", 1234, 0, 0},
        {"x-dravin-id: 12x\r\n", 0, 0, 0},
        {"X-Dravin-Id: 18446744073709551616\r\n", 0, 0, 0},
        {"X-Include-In-Group-Applicability: FALSE\r\n", 0, 0, MessageFlag::includeApplicability},
        {"X-Include-In-Group-Applicability: False\r\n", 0, 0, MessageFlag::includeApplicability},
        {"X-Include-In-Group-Applicability: no\r\n", 0, MessageFlag::includeApplicability, 0},
        {"X-Tarnel-Minimum-Required-Client-Version: 6.2\r\n", 0, 0, MessageFlag::actionContent70},
        {"X-Tarnel-Minimum-Required-Client-Version: 7.0\r\n", 0, MessageFlag::actionContent70, 0},
        {"X-Tarnel-Minimum-Required-Client-Version: 9.0.1\r\n", 0, MessageFlag::actionContent70, 0},
        {"X-Offer: 2\r\n", 0, 0, MessageFlag::offer},
        {"X-Offer: 1\r\n", 0, MessageFlag::offer, 0},
        {"X-Dravin-Urgent: TRUE\r\n", 0, 0, MessageFlag::urgent},
        {"X-Dravin-Urgent: true\r\n", 0, MessageFlag::urgent, 0},
        {"X-Action-Suppress-Reporting: 1\r\n", 0, MessageFlag::suppressReporting, 0},
        {"X-Action-Suppress-Reporting: 2\r\n", 0, 0, MessageFlag::suppressReporting},
        {"X-Action-Component-Type: group header\r\n", 0, 0, MessageFlag::multiActionGroup},
        {"X-Action-Component-Type: Group Header\r\n", 0, MessageFlag::multiActionGroup, 0},
    };
    std::string parts;
    for (const Case& c : cases)
        parts += Message(std::string("Content-Type: text/plain\r\n") + c.headers);
    Merge(Digest(parts), true);
    ASSERT_EQ(list.Count(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const MessageLocation& entry = list[static_cast<std::uint32_t>(i + 1)];
        SCOPED_TRACE(cases[i].headers);
        EXPECT_EQ(entry.DravinID(), cases[i].id);
        EXPECT_EQ(entry.Flags() & cases[i].set, cases[i].set);
        EXPECT_EQ(entry.Flags() & cases[i].clear, 0u);
        EXPECT_TRUE(entry.HasFlag(MessageFlag::leaf));
        EXPECT_TRUE(entry.HasFlag(MessageFlag::complete));
        EXPECT_EQ(entry.ParentDistance(), i + 1);
    }
    EXPECT_FALSE(list[0].HasFlag(MessageFlag::leaf));
}

TEST_P(MergeReceiverTest, GroupMembersAndVersionsFollowTheirGroupHeader) {
    const std::string group =
        Message("Content-Type: multipart/digest; boundary=\"g\"\r\n"
                "X-Action-Component-Type: Group Header\r\n"
                "X-Tarnel-Minimum-Required-Client-Version: 7.0\r\n",
                "--g\r\nContent-Type: text/plain\r\nX-Dravin-Id: 5\r\n\r\nmember\r\n--g--");
    Merge(Digest(group + Message("Content-Type: text/plain\r\n")), true);
    ASSERT_EQ(list.Count(), 4u);
    EXPECT_TRUE(list[1].HasFlag(MessageFlag::multiActionGroup));
    EXPECT_TRUE(list[2].HasFlag(MessageFlag::multiActionGroup));
    EXPECT_TRUE(list[2].HasFlag(MessageFlag::actionContent70));
    EXPECT_EQ(list[2].DravinID(), 5u);
    EXPECT_EQ(list[2].ParentDistance(), 1u);
    EXPECT_TRUE(list.IsMultiActionGroupLeader(1));
    EXPECT_TRUE(list.IsSubAction(2));
    // The message after the group is no member.
    EXPECT_FALSE(list[3].HasFlag(MessageFlag::multiActionGroup));
    EXPECT_FALSE(list[3].HasFlag(MessageFlag::actionContent70));
    EXPECT_EQ(list[3].ParentDistance(), 3u);
}

TEST_P(MergeReceiverTest, EachLeafRecordsItsKindOfContent) {
    const std::string analysisType = "; type=\"application/x-tarnel-ridezevi-analysis\"\r\n";
    Merge(Digest(Related("", Part("text/plain") + Part("application/x-tarnel-ridezevi-action")) +
                 Related("", Part("application/x-dravin-windows-shell") +
                                 Part("application/x-tarnel-ridezevi-action")) +
                 Related("", Part("application/x-tarnel-analysis-template") +
                                 Part("application/x-tarnel-ridezevi-action")) +
                 Message("Content-Type: application/x-tarnel-ridezevi-analysis\r\n") +
                 Message("Content-Type: multipart/related; boundary=\"r\"" + analysisType,
                         Part("text/plain") + "--r--") +
                 Message("Content-Type: multipart/related; boundary=\"r\"; "
                         "type=\"APPLICATION/X-TARNEL-RIDEZEVI-ANALYSIS\"\r\n",
                         Part("application/x-tarnel-ridezevi-action") + "--r--") +
                 Message("Content-Type: text/plain\r\n")),
          true);
    ASSERT_EQ(list.Count(), 8u);
    EXPECT_EQ(ContentKind(1), ActionState::actionKind);
    // Only the first script part counts: a windows script first is plain content.
    EXPECT_EQ(ContentKind(2), 0x20);
    EXPECT_EQ(ContentKind(3), 0x80);
    EXPECT_EQ(ContentKind(4), 0x08);
    EXPECT_EQ(ContentKind(5), 0x40);
    EXPECT_TRUE(list[5].HasFlag(MessageFlag::analysis));
    // The analysis type in capitals is an analysis to the list's flag, but its parts are read
    // as any related message's.
    EXPECT_TRUE(list[6].HasFlag(MessageFlag::analysis));
    EXPECT_EQ(ContentKind(6), ActionState::actionKind);
    EXPECT_EQ(ContentKind(7), 0x20);
    // Every leaf ended where its body ended.
    for (std::uint32_t i = 1; i < 8; ++i)
        EXPECT_TRUE(list[i].HasFlag(MessageFlag::complete)) << i;
}

TEST_P(MergeReceiverTest, NotationsFollowTheirIdsIntoTheNewVersion) {
    Merge(Digest(Message("Content-Type: text/plain\r\nX-Dravin-Id: 7\r\n", "seven") +
                 Message("Content-Type: text/plain\r\nX-Dravin-Id: 8\r\n", "eight")),
          true);
    ASSERT_EQ(list.Count(), 3u);
    list[2].SetUserRead(true);
    {
        NotationReference notation(list[2]);
        notation.SetMutable()->SetReportSequence(88);
    }
    list.FlushDirty(store.site);
    Drop();
    ASSERT_EQ(list.Count(), 0u);

    // The new version: 8 comes first, 9 is new, 7 moved behind.
    Merge(Digest(Message("Content-Type: text/plain\r\nX-Dravin-Id: 8\r\n", "eight again") +
                 Message("Content-Type: text/plain\r\nX-Dravin-Id: 9\r\n", "nine") +
                 Message("Content-Type: text/plain\r\nX-Dravin-Id: 7\r\n", "seven")));
    ASSERT_EQ(Ids(), (std::vector<std::uint64_t>{0, 8, 9, 7}));
    EXPECT_TRUE(list[1].HasFlag(MessageFlag::userRead));
    EXPECT_FALSE(list[2].HasFlag(MessageFlag::userRead));
    EXPECT_FALSE(list[3].HasFlag(MessageFlag::userRead));
    {
        NotationReference eight(list[1]);
        EXPECT_EQ(eight->ReportSequence(), 88u);
        NotationReference nine(list[2]);
        EXPECT_EQ(nine->ReportSequence(), 0u);
    }
    // Messages without an id find no stored notation.
    list.FlushDirty(store.site);
    Drop();
    Merge(Digest(Message("Content-Type: text/plain\r\n")));
    EXPECT_EQ(Ids(), (std::vector<std::uint64_t>{0, 0}));
    EXPECT_FALSE(list[1].HasFlag(MessageFlag::userRead));
}

TEST_P(MergeReceiverTest, AMalformedNewVersionFailsAndLosesNoNotation) {
    Merge(Digest(Message("Content-Type: text/plain\r\nX-Dravin-Id: 8\r\n")), true);
    list[1].SetUserRead(true);
    list.FlushDirty(store.site);
    Drop();
    const std::string good = Digest(Message("Content-Type: text/plain\r\nX-Dravin-Id: 8\r\n"));
    for (const std::string& bad :
         {Digest(Message("Content-Type: multipart/related; boundary=\x01x\r\nX-Dravin-Id: 8\r\n")),
          Digest(Message("Content-Type: text/plain\r\nX-Dravin-Id: 8\r\n") +
                 Message("Content-Type: multipart/digest; micalg=" + std::string(40, 'a') +
                         "; boundary=\"e\"\r\n"))}) {
        Write(bad);
        EXPECT_THROW(RereadThroughMerge(list, File(), false), MessageFileError);
        // The failed file leaves no entries behind and is marked missing, so that it is read
        // again as a whole.
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_TRUE(File().FileMissing());
    }
    // The held records went back: the next good version still finds them.
    Merge(good);
    ASSERT_EQ(Ids(), (std::vector<std::uint64_t>{0, 8}));
    EXPECT_TRUE(list[1].HasFlag(MessageFlag::userRead));
}

TEST_P(MergeReceiverTest, TheBackgroundMergeHoldsEachFilesNotationsUntilItsEnd) {
    Merge(Digest(Message("Content-Type: text/plain\r\nX-Dravin-Id: 8\r\n")), true);
    list[1].SetUserRead(true);
    list.FlushDirty(store.site);
    Drop();
    ASSERT_TRUE(Exists(store.WorkingCopy(0)));

    MergeBackgroundReceiver merge(list);
    AdviceListMaker maker(merge);
    maker.StartFile(File(0));
    // The old records wait aside while the file is merged...
    EXPECT_FALSE(Exists(store.WorkingCopy(0)));
    // ...and a second file started without an end puts them back.
    Write(Digest(Message("Content-Type: text/plain\r\n")), 1);
    maker.StartFile(File(1));
    EXPECT_TRUE(Exists(store.WorkingCopy(0)));
    maker.End();
    maker.Reset();

    // A whole file read through the maker carries the notations over and commits them.
    const std::string text = Digest(Message("Content-Type: text/plain\r\nX-Dravin-Id: 8\r\n"));
    Write(text, 0);
    maker.StartFile(File(0));
    maker.Receive(ConstData(std::string_view(text)));
    maker.End();
    const std::uint32_t first = list.Count() - 2;
    EXPECT_EQ(list[first + 1].DravinID(), 8u);
    EXPECT_TRUE(list[first + 1].HasFlag(MessageFlag::userRead));
    EXPECT_TRUE(Exists(store.WorkingCopy(0)));
}

TEST_P(MergeReceiverTest, AnEmptyFileThroughTheMakerTouchesNoOtherEntry) {
    Merge(Digest(Message("Content-Type: text/plain\r\nX-Dravin-Id: 8\r\n")), true);
    const MessageLocation::Range before = list[0].GetRange();
    MergeBackgroundReceiver merge(list);
    AdviceListMaker maker(merge);
    Write("", 1);
    maker.StartFile(File(1));
    maker.End();
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0].GetRange().end, before.end);
    EXPECT_EQ(list[0].DravinID(), 0u);
}

TEST_P(MergeReceiverTest, AMessageWithoutAHolderOrBeyond32BitsFails) {
    const std::string text = "Content-Type: text/plain\r\n\r\nbody\r\n";
    {
        MergeBackgroundReceiver merge(list);
        merge.AdviceListReceiver::StartFile(File());
        Write(Digest(Message("Content-Type: text/plain\r\n")));
        merge.Reset();
        MessageMaker messages(merge);
        LineMaker lines(messages);
        lines.Start();
        lines.Receive(ConstData(std::string_view(text)));
        EXPECT_THROW(lines.ReceiveEnd(), NoNotationHolder);
    }
    NotationHolder holder;
    Drop();
    MergeAdvisoryReceiver far(holder, list, File());
    far.Reset();
    MessageMaker farMessages(far);
    LineMaker farLines(farMessages);
    farLines.Start(0xFFFFFFF0u);
    EXPECT_THROW(farLines.Receive(ConstData(std::string_view(text))), RequiredValueWouldOverflow);
}

TEST_P(MergeReceiverTest, RestoringUnusableOrChangedRecordsReadsTheFileThroughTheMerge) {
    Merge(Digest(Message("Content-Type: text/plain\r\nX-Dravin-Id: 3\r\n")), true);
    list[1].SetUserRead(true);
    list.FlushDirty(store.site);
    store.Save();
    Drop();

    // The file changed since its rows were saved: merged with a holder of its records.
    Write(Digest(Message("Content-Type: text/plain\r\nX-Dravin-Id: 4\r\n") +
                 Message("Content-Type: text/plain\r\nX-Dravin-Id: 3\r\n")));
    ChecksumReceiver checksum;
    NotationFile::RestoreNotations(File(), checksum, 1, list);
    ASSERT_EQ(Ids(), (std::vector<std::uint64_t>{0, 4, 3}));
    EXPECT_FALSE(list[1].HasFlag(MessageFlag::userRead));
    EXPECT_TRUE(list[2].HasFlag(MessageFlag::userRead));
    EXPECT_TRUE(list[2].HasFlag(MessageFlag::complete));

    // Rows that are not the records 0 .. count - 1 are unusable: read from scratch.
    Write(Digest(Message("Content-Type: text/plain\r\nX-Dravin-Id: 6\r\n")), 1);
    SQLite::exec(store.db, "INSERT INTO NOTATION_FILE VALUES ('site', 2, 5, NULL)");
    NotationFile::RestoreNotations(File(1), checksum, 2, list);
    ASSERT_EQ(Ids(), (std::vector<std::uint64_t>{0, 4, 3, 0, 6}));
    EXPECT_EQ(list[4].ParentDistance(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Locales, MergeReceiverTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
