// The content-message reader: the walk over a site's messages, the header size and bytes, and
// the header field finder.
#include "agent/sites/content/DravinReader.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"

#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Sites are told apart by their site-map entry, which the reader only compares.
const char siteTagA = 'a', siteTagB = 'b';
const SiteMap* const entryA = reinterpret_cast<const SiteMap*>(&siteTagA);
const SiteMap* const entryB = reinterpret_cast<const SiteMap*>(&siteTagB);

struct LocatedSite : QuietMessageFileOwner {
    LocatedSite(const SiteMap* entry, const char* locator) : entry(entry), locator(locator) {}
    const SiteMap* SiteMapEntry() const override { return entry; }
    UStringRef<UTF8> SiteLocatorText() const override {
        return EncodingCast<UStringRef<UTF8>>(locator);
    }
    const SiteMap* entry;
    const char* locator;
};

const std::string firstMessage = "Subject: One\nX-Relevant-When: true\n\nbody one\n";
const std::string secondMessage = "Subject: Two\n\nbody two\n";

struct DravinReaderTest : ::testing::Test {
    void SetUp() override {
        list = std::make_unique<ContentAdviceList>();
        AdviceList::Install(list.get());
        const std::string path = folder.WriteFile("Updates1", firstMessage + secondMessage);
        fileA = std::make_unique<MessageFile>(
            siteA, FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str())));
        fileB = std::make_unique<MessageFile>(
            siteB, FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str())));
    }
    void TearDown() override { DropList(); }
    // Appends an entry of `file` with exactly `flags`; `parentIndex` (none: itself) names the
    // enclosing message.
    void Add(MessageFile& file, MessageFlags flags, std::uint64_t id, std::uint32_t begin = 0,
             std::uint32_t end = 0, std::uint32_t parentIndex = ContentAdviceList::noIndex) {
        const std::uint32_t index = list->Count();
        if (index == 0 || &(*list)[index - 1].File() != &file) list->StartFile(file);
        NewAdvice advice;
        advice.range = {begin, end};
        advice.id = id;
        list->AdviceStart(file, index,
                          parentIndex == ContentAdviceList::noIndex ? index : parentIndex, advice);
        (*list)[index].PatchFlags(flags);
    }
    void DropList() {
        list.reset();
        AdviceList::Install(nullptr);
    }

    static constexpr MessageFlags leaf = MessageFlag::complete | MessageFlag::leaf;
    Testing::TemporaryFolder folder;
    std::unique_ptr<ContentAdviceList> list;
    LocatedSite siteA{entryA, "http://a.example:52311/cgi-bin/site"};
    LocatedSite siteB{entryB, "http://b.example/site"};
    std::unique_ptr<MessageFile> fileA, fileB;
};

TEST_F(DravinReaderTest, TheWalkFindsCompleteLeavesOfTheSiteFromTheIndexOn) {
    Add(*fileB, leaf, 1);                         // 0: another site
    Add(*fileA, MessageFlag::leaf, 2);            // 1: not complete
    Add(*fileA, MessageFlag::complete, 3);        // 2: not a leaf
    Add(*fileA, leaf | MessageFlag::relevant, 4); // 3
    // 4: group leader offer
    Add(*fileA, MessageFlag::complete | MessageFlag::offer | MessageFlag::multiActionGroup, 5, 0, 0,
        3);

    InspectorDravinData data;
    data.headerSize = 77;
    data.headersUnavailable = true;
    ASSERT_TRUE(DRGetDravinProperties(entryA, &data, false, false));
    EXPECT_EQ(data.index, 3u);
    EXPECT_EQ(data.id, 4u);
    EXPECT_TRUE(data.relevant);
    EXPECT_EQ(data.headerSize, 0u);
    EXPECT_FALSE(data.headersUnavailable);
    EXPECT_EQ(EncodingCast<std::string>(data.siteName), "http://a.example:52311/cgi-bin/site");
    // Without moving past it, the same message again.
    ASSERT_TRUE(DRGetDravinProperties(entryA, &data, false, false));
    EXPECT_EQ(data.index, 3u);

    data.index = 4;
    ASSERT_TRUE(DRGetDravinProperties(entryA, &data, false, true));
    EXPECT_EQ(data.id, 5u);
    EXPECT_FALSE(data.relevant);
    data.index = 4;
    const InspectorDravinData before = data;
    EXPECT_FALSE(DRGetDravinProperties(entryA, &data, true, false));
    EXPECT_EQ(data.index, before.index);
    EXPECT_EQ(data.id, before.id);

    data.index = 0;
    ASSERT_TRUE(DRGetDravinProperties(entryB, &data, false, false));
    EXPECT_EQ(data.id, 1u);
    data.index = 5;
    EXPECT_FALSE(DRGetDravinProperties(entryA, &data, false, false));
    EXPECT_FALSE(DRGetDravinProperties(nullptr, &data, false, false));
    EXPECT_FALSE(DRGetDravinProperties(entryA, nullptr, false, false));
}

TEST_F(DravinReaderTest, TheHeaderSizeAndBytesOfAMessage) {
    const auto second = static_cast<std::uint32_t>(firstMessage.size());
    Add(*fileA, leaf, 1, 0, second);
    Add(*fileA, leaf, 2, second, second + static_cast<std::uint32_t>(secondMessage.size()));
    InspectorDravinData data;
    data.index = 1;
    ASSERT_TRUE(DRGetDravinHeaderSize(&data));
    EXPECT_EQ(data.headerSize, 14u); // "Subject: Two\n\n"
    std::string header(14, '\0');
    data.headerBuffer = reinterpret_cast<std::uint8_t*>(header.data());
    ASSERT_TRUE(DRGetDravinHeaderData(&data));
    EXPECT_EQ(header, "Subject: Two\n\n");
    EXPECT_TRUE(fileA->CanClose());

    data.index = 0;
    ASSERT_TRUE(DRGetDravinHeaderSize(&data));
    EXPECT_EQ(data.headerSize, 36u);
}

TEST_F(DravinReaderTest, TheHeaderOperationsRefuseWhatTheyCannotUse) {
    Add(*fileA, leaf, 1, 0, 10);
    std::uint8_t buffer[4] = {};
    InspectorDravinData data;
    data.index = 1;
    EXPECT_FALSE(DRGetDravinHeaderSize(&data));
    data.index = 0;
    data.headersUnavailable = true;
    EXPECT_FALSE(DRGetDravinHeaderSize(&data));
    data.headerBuffer = buffer;
    data.headerSize = 4;
    EXPECT_FALSE(DRGetDravinHeaderData(&data));
    data.headersUnavailable = false;
    data.headerSize = 0;
    EXPECT_FALSE(DRGetDravinHeaderData(&data));
    data.headerSize = 4;
    data.headerBuffer = nullptr;
    EXPECT_FALSE(DRGetDravinHeaderData(&data));
    EXPECT_FALSE(DRGetDravinHeaderSize(nullptr));
    EXPECT_FALSE(DRGetDravinHeaderData(nullptr));
    EXPECT_FALSE(fileA->IsOpen()); // none of them touched the file
}

TEST_F(DravinReaderTest, AHeaderSizeOtherThanTheMessagesIsNotRead) {
    const auto second = static_cast<std::uint32_t>(firstMessage.size());
    Add(*fileA, leaf, 2, second, second + static_cast<std::uint32_t>(secondMessage.size()));
    // The caller's buffer holds 14 bytes; a size that is not the header's is refused, so the
    // bytes behind the buffer are never written.
    std::string buffer(40, '.');
    InspectorDravinData data;
    data.headerBuffer = reinterpret_cast<std::uint8_t*>(buffer.data());
    data.headerSize = 20;
    EXPECT_FALSE(DRGetDravinHeaderData(&data));
    data.headerSize = 13;
    EXPECT_FALSE(DRGetDravinHeaderData(&data));
    EXPECT_EQ(buffer, std::string(40, '.'));
    data.headerSize = 14;
    EXPECT_TRUE(DRGetDravinHeaderData(&data));
    EXPECT_EQ(buffer, "Subject: Two\n\n" + std::string(26, '.'));
}

TEST_F(DravinReaderTest, AnUnreadableHeaderIsAMessageFileError) {
    const std::string absent = folder.Child("absent");
    MessageFile gone(siteA, FileLocation(EncodingCast<UStringRef<UTF8>>(absent.c_str())));
    Add(gone, leaf, 1, 0, 10);
    InspectorDravinData data;
    EXPECT_THROW(DRGetDravinHeaderSize(&data), MessageFileError);
    DropList();
}

TEST_F(DravinReaderTest, AFillHandsTheFourOperationsToTheInspectors) {
    InspectorDravinContext context;
    FillDravinReaders(context);
    EXPECT_EQ(context.GetDravinProperties, &DRGetDravinProperties);
    EXPECT_EQ(context.GetDravinHeaderSize, &DRGetDravinHeaderSize);
    EXPECT_EQ(context.GetDravinHeaderData, &DRGetDravinHeaderData);
    EXPECT_EQ(context.GetDravinHeader, &DRGetDravinHeader);
    EXPECT_EQ(context.FilesMissing, nullptr);
}

// The header field finder.

std::string Text(ConstData data) {
    return std::string(reinterpret_cast<const char*>(data.begin()), data.Size());
}

struct HeaderCase {
    const char* label;
    std::string message;
    std::string name;
    bool result;
    std::string value;
    std::string rest;    // empty: the whole message
    std::string nameOut; // the name afterwards
};

class DravinHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DravinHeaderTest, FindsTheField) {
    const HeaderCase& c = GetParam();
    ConstData message(c.message);
    ConstData name(c.name);
    ConstData value, rest;
    EXPECT_EQ(DRGetDravinHeader(message, name, value, rest), c.result);
    EXPECT_EQ(Text(value), c.value);
    if (c.rest == "<end>") {
        EXPECT_EQ(rest.begin(), message.end());
        EXPECT_EQ(rest.Size(), 0u);
    } else {
        EXPECT_EQ(Text(rest), c.rest.empty() ? c.message : c.rest);
    }
    EXPECT_EQ(Text(name), c.nameOut);
}

const std::string header = "Subject: Patch\r\nX-Dravin-ID: 12\r\nX-Urgent: true\r\n\r\nbody\r\n";

INSTANTIATE_TEST_SUITE_P(
    Fields, DravinHeaderTest,
    ::testing::Values(HeaderCase{"Middle", header, "x-dravin-id", true, "12",
                                 "X-Urgent: true\r\n\r\nbody\r\n", "x-dravin-id"},
                      HeaderCase{"CapitalsMatchAnySpelling", header, "X-DRAVIN-ID", true, "12",
                                 "X-Urgent: true\r\n\r\nbody\r\n", "X-DRAVIN-ID"},
                      HeaderCase{"LastFieldLeavesNothingBehind", header, "x-urgent", true, "true",
                                 "<end>", "x-urgent"},
                      HeaderCase{"LastFieldWithoutBody", "A: 1\nB: 2", "b", true, "2", "<end>",
                                 "b"},
                      HeaderCase{"EmptyNameTakesTheFirstFieldAsWritten", header, "", true, "Patch",
                                 "X-Dravin-ID: 12\r\nX-Urgent: true\r\n\r\nbody\r\n", "Subject"},
                      HeaderCase{"Missing", header, "x-absent", false, "", "", "x-absent"},
                      HeaderCase{"NoBody", "A: 1\nB: 2", "a", true, "1", "B: 2", "a"},
                      HeaderCase{"Empty", "", "a", false, "", "", "a"},
                      HeaderCase{"NotAHeader", "\x01\x02\xff no colon\n\n", "", false, "", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
