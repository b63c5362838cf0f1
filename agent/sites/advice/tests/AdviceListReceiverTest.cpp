// The advice-list reader base: advice and parent indices of the messages of a file, the index
// shifts of removals, the number helpers; the whole-file reading of the list and the reader that
// looks for an action's id.
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/tests/AdviceListFixture.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/content/ContentLog.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Appends an entry for every message it starts, as the real readers do, and records where each
// message stood: "index<parent" at its start and "=index" after its end.
class IndexingReceiver : public AdviceListReceiver {
public:
    using AdviceListReceiver::AdviceListReceiver;

    void Start(std::uint64_t position) override {
        AdviceListReceiver::Start(position);
        NewAdvice advice;
        advice.range.begin = static_cast<std::uint32_t>(position);
        List().AdviceStart(File(), AdviceListIndex(), ParentAdviceListIndex(), advice);
        seen.push_back(std::to_string(AdviceListIndex()) + "<" +
                       std::to_string(ParentAdviceListIndex()));
    }
    DataReceiver& StartField(std::uint64_t position, ConstData name) override {
        if (Ascii::EqualIgnoringCase(name, ConstData("content-type"))) return ContentTypeField();
        return AdviceListReceiver::StartField(position, name);
    }
    void ReceiveEnd(std::uint64_t position) override {
        AdviceListReceiver::ReceiveEnd(position);
        List().AdviceEnd(AdviceListIndex(), static_cast<std::uint32_t>(position),
                         ParentIsRelevant() ? MessageFlag::relevant : 0);
        seen.push_back("=" + std::to_string(AdviceListIndex()));
    }

    std::vector<std::string> seen;
};

const std::string oneLeaf = "Subject: one\r\n\r\nbody\r\n";

std::string LeafPart(const std::string& subject) {
    return "--b1\r\nContent-Type: text/plain\r\nSubject: " + subject + "\r\n\r\n" + subject +
           "\r\n";
}

const std::string digestHead = "Content-Type: multipart/digest; boundary=\"b1\"\r\n\r\n";
const std::string threeLeaves =
    digestHead + LeafPart("first") + LeafPart("second") + LeafPart("third") + "--b1--\r\n";

class AdviceListReceiverTest : public AdviceListFixture {
protected:
    // Two entries of another file before the file under test.
    void SetUp() override {
        AdviceListFixture::SetUp();
        TestSite& site = AddSite("http://s/a", false);
        earlier = &AddFile(site, "earlier");
        Add(*earlier, MessageFlag::leaf, 1);
        Add(*earlier, MessageFlag::leaf, 2);
        plain = &site;
    }
    // Feeds `content` to the receiver in pieces of `piece` bytes.
    static void Feed(AdviceMaker& maker, const std::string& content, std::size_t piece) {
        for (std::size_t from = 0; from < content.size(); from += piece)
            maker.Receive(ConstData(std::string_view(content).substr(from, piece)));
    }

    TestSite* plain = nullptr;
    MessageFile* earlier = nullptr;
};

TEST_F(AdviceListReceiverTest, AOneLeafFileKeepsItsBaseIndex) {
    MessageFile& file = AddFile(*plain, "one", oneLeaf);
    IndexingReceiver receiver(*list, file);
    ASSERT_TRUE(list->ReadAdviceFile(receiver));
    EXPECT_EQ(receiver.seen, (std::vector<std::string>{"2<2", "=2"}));
    EXPECT_EQ(list->Count(), 3u);
    EXPECT_EQ((*list)[2].ParentDistance(), 0u);
    EXPECT_TRUE((*list)[2].HasFlag(MessageFlag::complete));
    EXPECT_FALSE(file.UnparsedFile());
}

TEST_F(AdviceListReceiverTest, ADigestOfThreeLeavesNumbersThemUnderIt) {
    for (std::size_t piece : {threeLeaves.size(), std::size_t{1}, std::size_t{7}}) {
        MessageFile& file = AddFile(*plain, "digest" + std::to_string(piece), threeLeaves);
        IndexingReceiver receiver(*list, file);
        AdviceMaker maker(receiver);
        maker.StartFile();
        const std::uint32_t base = receiver.BaseIndex();
        Feed(maker, threeLeaves, piece);
        maker.EndFile();
        const auto at = [base](std::uint32_t i, std::uint32_t p) {
            return std::to_string(base + i) + "<" + std::to_string(base + p);
        };
        const auto end = [base](std::uint32_t i) { return "=" + std::to_string(base + i); };
        EXPECT_EQ(receiver.seen, (std::vector<std::string>{at(0, 0), at(1, 0), end(1), at(2, 0),
                                                           end(2), at(3, 0), end(3), end(0)}))
            << piece;
        for (std::uint32_t i = 1; i <= 3; ++i)
            EXPECT_EQ((*list)[base + i].ParentDistance(), i);
        // Done with the file: the receiver lets it go before its entries are dropped.
        receiver.ReleaseAll();
        list->Problematic(file, false);
    }
}

TEST_F(AdviceListReceiverTest, RemovalsBeforeTheFileLowerEveryIndexAndItsOwnRemovalFails) {
    MessageFile& file = AddFile(*plain, "digest", threeLeaves);
    IndexingReceiver receiver(*list, file);
    AdviceMaker maker(receiver);
    maker.StartFile();
    // Stop inside the second leaf.
    const std::string head = digestHead + LeafPart("first") + LeafPart("second").substr(0, 40);
    Feed(maker, head, head.size());
    ASSERT_EQ(receiver.AdviceListIndex(), 4u);
    EXPECT_EQ(receiver.ParentAdviceListIndex(), 2u);
    EXPECT_EQ(receiver.ContainerIndex(), 2u);
    EXPECT_EQ(receiver.BaseIndex(), 2u);

    list->Problematic(*earlier, false);
    EXPECT_EQ(receiver.AdviceListIndex(), 2u);
    EXPECT_EQ(receiver.ParentAdviceListIndex(), 0u);
    EXPECT_EQ(receiver.ContainerIndex(), 0u);
    EXPECT_EQ(receiver.BaseIndex(), 0u);
    // The rest of the file goes on at the lowered indices.
    Feed(maker, threeLeaves.substr(head.size()), 5);
    maker.EndFile();
    EXPECT_EQ(list->Count(), 4u);
    EXPECT_EQ((*list)[3].ParentDistance(), 3u);

    EXPECT_THROW(receiver.AdjustIndices(0, 1, false), InvalidIndex);
    EXPECT_THROW(list->Problematic(file, false), InvalidIndex);
    EXPECT_EQ(list->Count(), 0u);
}

TEST_F(AdviceListReceiverTest, TheParentsStateIsReadFromItsEntry) {
    MessageFile& file = AddFile(*plain, "digest", threeLeaves);
    IndexingReceiver receiver(*list, file);
    AdviceMaker maker(receiver);
    maker.StartFile();
    bool group = true, c70 = true;
    receiver.GetParentAttributes(group, c70);
    EXPECT_FALSE(group || c70);
    EXPECT_TRUE(receiver.ParentIsRelevant());
    const std::string head = digestHead + LeafPart("first").substr(0, 20);
    Feed(maker, head, head.size());
    ASSERT_EQ(receiver.ParentAdviceListIndex(), 2u);
    EXPECT_FALSE(receiver.ParentIsRelevant());
    (*list)[2].PatchFlags(MessageFlag::relevant | MessageFlag::multiActionGroup);
    EXPECT_TRUE(receiver.ParentIsRelevant());
    receiver.GetParentAttributes(group, c70);
    EXPECT_TRUE(group);
    EXPECT_FALSE(c70);
}

TEST(AdviceListReceiverNumbers, TextToNumbers) {
    const std::pair<const char*, unsigned> eightBit[] = {
        {"256", 0}, {"25x", 25}, {"255", 255}, {"", 0}, {" 7", 0}, {"007", 7}, {"99999999999", 0}};
    for (const auto& [text, value] : eightBit)
        EXPECT_EQ(AdviceListReceiver::ConstDataToUint8(ConstData(std::string_view(text))), value)
            << text;
    const std::pair<const char*, std::uint32_t> thirtyTwoBit[] = {
        {" 12 ", 12}, {"1a", 0}, {"4294967295", 4294967295u}, {"4294967296", 0}, {"", 0}};
    for (const auto& [text, value] : thirtyTwoBit)
        EXPECT_EQ(AdviceListReceiver::ConstDataToUint32(ConstData(std::string_view(text))), value)
            << text;
    const std::tuple<std::int64_t, std::int64_t, std::int64_t> floors[] = {
        {7, 2, 3}, {-7, 2, -4}, {-8, 2, -4}, {0, 5, 0}, {-1, 5, -1}};
    for (const auto& [t, p, expected] : floors)
        EXPECT_EQ(AdviceListReceiver::tfloor(TimeInterval(t), TimeInterval(p)), expected);
}

struct StopRequested : QuietAdviceControlServices {
    bool GetStopRequest() override { return true; }
};

class AdviceFileReading : public AdviceListFixture,
                          public ::testing::WithParamInterface<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam())) << GetParam();
        AdviceListFixture::SetUp();
    }
};

TEST_P(AdviceFileReading, AStopReadsNothingMoreAndAMissingFileFailsAsTheFile) {
    TestSite& site = AddSite("http://s/\xC3\xA4", false);
    // A file name that is not ASCII, read by its bytes.
    MessageFile& file = AddFile(site, "Inhalt-\xC3\xA4\xFF", threeLeaves);
    {
        IndexingReceiver receiver(*list, file);
        StopRequested stop;
        AdviceControlServices::Install(&stop);
        const bool read = list->ReadAdviceFile(receiver);
        InstallQuietAdviceControl();
        EXPECT_FALSE(read);
        EXPECT_EQ(list->Count(), 0u);
        EXPECT_TRUE(file.UnparsedFile());
        ASSERT_TRUE(list->ReadAdviceFile(receiver));
        EXPECT_EQ(list->Count(), 4u);
    }
    std::vector<std::string> log;
    ContentLog::SetEntryWriter([&log](std::string_view entry) { log.emplace_back(entry); });
    MessageFile& gone = AddFile(site, "gone-\xFF", oneLeaf);
    ASSERT_EQ(::unlink(gone.Location().LibPath().begin()), 0);
    IndexingReceiver receiver(*list, gone);
    try {
        list->ReadAdviceFile(receiver);
        ADD_FAILURE() << "no failure";
    } catch (const MessageFileError& error) {
        EXPECT_EQ(&error.File(), &gone);
        EXPECT_TRUE(error.FromFileError());
        EXPECT_NE(std::string(error.what()).find(std::strerror(ENOENT)), std::string::npos)
            << error.what();
    }
    ContentLog::SetEntryWriter({});
    // The line and the error tell the file error they were made from, with the system's text.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("MFE: Turning FileIOError into MessageFileError in ReadAdviceFile: "
                           "File error \"FileNotFoundError\" on \"",
                           0),
              0u)
        << log[0];
    EXPECT_NE(log[0].find(std::strerror(ENOENT)), std::string::npos) << log[0];
    EXPECT_EQ(list->Count(), 4u);
}

TEST_P(AdviceFileReading, AMalformedFileFailsAsTheFileAndItsEntriesCanBeDropped) {
    TestSite& site = AddSite("http://s/a", false);
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "Content-Type: message/rfc822\r\n\r\n";
    const std::string files[] = {
        digestHead + LeafPart("first") +
            "--b1\r\nContent-Type: multipart/digest; boundary=\x01x\r\n\r\nx\r\n--b1--\r\n",
        deep + "x\r\n",
        "Content-Type: multipart/signed; micalg=" + std::string(40, 'a') +
            "; boundary=s\r\n\r\n--s\r\n\r\nSubject: x\r\n\r\n--s--\r\n",
    };
    for (const std::string& content : files) {
        MessageFile& file = AddFile(site, "bad" + std::to_string(list->Count()), content);
        IndexingReceiver receiver(*list, file);
        EXPECT_THROW(list->ReadAdviceFile(receiver), MessageFileError) << content;
        EXPECT_TRUE(file.UnparsedFile());
        receiver.ReleaseAll();
        list->Problematic(file, false);
        EXPECT_EQ(list->Count(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, AdviceFileReading, ::testing::Values("C", "C.UTF-8"));

// Reads `content` through an ActionExistsReceiver looking for `id`.
bool ActionExists(const std::string& content, std::uint64_t id) {
    ActionExistsReceiver receiver(id);
    ConstDataReader reader{ConstData(std::string_view(content))};
    ReadDigest(reader, receiver);
    return receiver.Found();
}

TEST(ActionExistsReceiverTest, OnlyALeafWithTheIdCounts) {
    const std::string file = "Content-Type: multipart/digest; boundary=\"b1\"\r\n"
                             "X-Dravin-Id: 5\r\n\r\n"
                             "--b1\r\nContent-Type: text/plain\r\nx-dravin-id:  6 \r\n\r\nsix\r\n"
                             "--b1\r\nContent-Type: text/plain\r\nX-Dravin-ID: 7x\r\n\r\nbad\r\n"
                             "--b1\r\nContent-Type: text/plain\r\n\r\nnone\r\n"
                             "--b1--\r\n";
    EXPECT_FALSE(ActionExists(file, 5));
    EXPECT_TRUE(ActionExists(file, 6));
    EXPECT_FALSE(ActionExists(file, 7));
    EXPECT_FALSE(ActionExists(file, 0));
    EXPECT_FALSE(ActionExists("", 6));
    EXPECT_TRUE(
        ActionExists("X-Dravin-Id: 18446744073709551615\r\n\r\nx\r\n", 18446744073709551615ull));
    EXPECT_FALSE(ActionExists("X-Dravin-Id: 18446744073709551616\r\n\r\nx\r\n", 0));
}

} // namespace
