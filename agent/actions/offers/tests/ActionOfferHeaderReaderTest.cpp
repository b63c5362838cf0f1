// The offer manager's own reader over a real offer message: the group headers it announces an
// offer with, kept as stored (the manager decodes them once), with the two content-exchange texts
// converted; a message that is no action group; the action part's fields.
#include "agent/actions/offers/ActionOfferHeaderReader.h"

#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/ActionGroupReader.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/SourceTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

class ActionOfferHeaderReaderTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeEncoding("ISO-8859-1", false); }
    void TearDown() override { InitializeEncoding("UTF-8", false); }

    MessageLocation Location(std::uint32_t begin, std::uint32_t end) {
        return MessageLocation(file, 0, MessageLocation::Range{begin, end}, 0,
                               InspectionFingerprint::Opaque(), 21);
    }

    const std::string path = Testing::SourcePath(ZEL_TEST_DATA_DIR) + "/OfferGroup.msg";
    const std::string text = [this] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    QuietMessageFileOwner owner;
    MessageFile file{owner, FileLocation(StdToUTF8Ref(path))};
    ActionOfferHeaderReader reader;
};

TEST_F(ActionOfferHeaderReaderTest, GroupHeadersAreKeptAsStored) {
    const OfferGroupHeaders headers =
        reader.ReadGroupHeaders(Location(0, static_cast<std::uint32_t>(text.size())));
    EXPECT_EQ(headers.actionUIName, "Install%20the%20tool");
    EXPECT_EQ(headers.offerUICategory, "Tools");
    EXPECT_EQ(headers.offerUIHTML, "<p>it%25s</p>");
    EXPECT_EQ(headers.postActionUIMessageTitle, "Done");
    EXPECT_EQ(headers.postActionShutdown, "restart");
    // Decoded once by the offer manager: "%2525" must still read "%25" then.
    EXPECT_EQ(headers.actionUIEndUserGroup, "l:staff%2525");
    EXPECT_EQ(headers.actionUIRemoteConsoles, 1u);
    EXPECT_EQ(headers.offerAnnounce, 1u);
    EXPECT_EQ(headers.actionUIMetaData, "caf\xC3\xA9");
    EXPECT_EQ(headers.dravinCorrelation, "tag-a");
}

TEST_F(ActionOfferHeaderReaderTest, AMessageThatIsNoActionGroupIsRefused) {
    // The text part alone: its body is text/plain.
    const auto part = static_cast<std::uint32_t>(text.find("Content-Type: text/plain"));
    EXPECT_THROW(reader.ReadGroupHeaders(Location(part, part + 40)), ActionGroupHeaderError);
    // Cut inside the headers.
    EXPECT_THROW(reader.ReadGroupHeaders(Location(0, 60)), ActionGroupHeaderError);
}

TEST_F(ActionOfferHeaderReaderTest, ActionFieldsOfTheActionPart) {
    const std::string marker = "Content-Type: application/x-tarnel-ridezevi-action\r\n\r\n";
    const std::uint64_t start = text.find(marker) + marker.size();
    const std::uint64_t end = text.find("\r\n--b1--");
    ActionData action;
    reader.ReadActionFields(file, start, end, true, action);
    ASSERT_NE(action.contentType.Name(), nullptr);
    EXPECT_EQ(std::string(action.contentType.Name()), "x-Dravin-Windows-Shell");
    EXPECT_EQ(text.substr(start + action.bodyBegin, end - start - action.bodyBegin), "run it");
    EXPECT_EQ(action.bodyEnd, end - start);
    EXPECT_EQ(action.parameters.Count(), 1u);
    // The action-content form evaluates no activation relevance.
    EXPECT_EQ(action.activateWhenCount, 0u);
}

} // namespace
