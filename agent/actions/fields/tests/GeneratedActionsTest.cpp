// Actions made by the test deployment generator read back as the agent reads them: each message's
// group headers through the action group reader, its body through the action content filler (one
// action part), and the action part's header fields through the action field receiver.
#include "agent/actions/fields/ActionFieldReceiver.h"
#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "agent/actions/groups/ActionGroupReader.h"
#include "agent/sites/advice/ActionContent.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

constexpr char cContent[] = R"([{"tag": "actionsite", "versions": [{"files": [
  {"name": "Actions.zqv", "messages": [
    {"id": 11, "subject": "One action", "relevance": "true",
     "headers": [["action-retry-limit", "3"], ["action-ui-name", "One%20action"]],
     "action": {"script": "run one\nrun two", "description": "Runs two.",
                "headers": [["activate-when", "false"], ["activate-when", "true"],
                            ["action-parameter", "\"p\"=\"caf%C3%A9\""]]}},
    {"id": 12, "origin": 5, "action": {"script": "x", "type": "application/x-Sh"}},
    {"id": 20, "headers": [["action-try-limit", "2"]],
     "group": [{"id": 21, "action": {"script": "first"}},
               {"id": 22, "action": {"script": "second"}}]}]}]}]}])";

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GeneratedActionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeEncoding("UTF-8", false);
        folder_ = new Testing::TemporaryFolder;
        std::ofstream(folder_->Child("content.json")) << cContent;
        const std::string command =
            std::string(ZEL_PYTHON3) + " '" + Testing::SourcePath(ZEL_DEPLOY_SCRIPT) +
            "' make --ca '" + Testing::TestCAFolder() + "' --out '" + folder_->Child("deployment") +
            "' --port 52311 --content '" + folder_->Child("content.json") + "' > '" +
            folder_->Child("make.out") + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << ReadWhole(folder_->Child("make.out"));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        text = ReadWhole(path);
        ASSERT_FALSE(text.empty());
        // The file is a digest of messages (signed around it), each after its delimiter line and
        // an empty line.
        const std::size_t field = text.find("boundary=\"", text.find("multipart/digest")) + 10;
        const std::string boundary = text.substr(field, text.find('"', field) - field);
        const std::string delimiter = "\r\n--" + boundary;
        for (std::size_t at = text.find(delimiter); at != std::string::npos;) {
            const std::size_t next = text.find(delimiter, at + delimiter.size());
            if (next == std::string::npos) break;
            const std::size_t start = at + delimiter.size() + 4;
            const std::size_t idEnd = text.find("\r\n", start);
            ranges[std::stoull(text.substr(start + 13, idEnd - start - 13))] = {start, next};
            at = next;
        }
    }

    ActionGroupHeaderSet Headers(std::uint64_t id) {
        ActionGroupHeaderSet set;
        ActionGroupHeaderSetMaker maker;
        maker(set);
        try {
            ReadActionGroup(file.Location(), ranges.at(id), maker);
        } catch (const ActionGroupHeadersComplete&) {
            return set;
        } catch (const ActionGroupHeaderError&) {
        }
        ADD_FAILURE() << "message " << id << " has no action group headers";
        return set;
    }
    // The action part of the message, read by the content filler, and its fields.
    ActionData Fields(std::uint64_t id, std::string& script) {
        ActionContent content;
        const auto [start, end] = ranges.at(id);
        const ActionContentFiller filler(content, file, start, end);
        EXPECT_EQ(content.Count(), 1u);
        if (content.Count() != 1) return {};
        EXPECT_EQ(content[0].type, MIMEType(ActionContentType::ridezeviAction));
        EXPECT_EQ(content[0].type.Value(), 16422u);
        const std::uint64_t partStart = start + content[0].bodyPosition;
        const std::uint64_t partEnd = start + content[0].endPosition;
        ActionData action;
        ActionFieldReceiver receiver(action, true, false, nullptr);
        ReadFile(file.Location(), receiver, partStart, partEnd);
        script = text.substr(partStart + action.bodyBegin, partEnd - partStart - action.bodyBegin);
        return action;
    }

    static Testing::TemporaryFolder* folder_;
    const std::string path = folder_->Child("deployment/sites/actionsite/1/files/Actions.zqv");
    std::string text;
    std::map<std::uint64_t, Range<std::uint64_t>> ranges;
    QuietMessageFileOwner owner;
    MessageFile file{owner, FileLocation(StdToUTF8Ref(path))};
};

Testing::TemporaryFolder* GeneratedActionsTest::folder_ = nullptr;

TEST_F(GeneratedActionsTest, ASingleActionReadsBackWithItsGroupHeadersAndFields) {
    ASSERT_EQ(ranges.size(), 3u);
    ActionGroupHeaderSet headers = Headers(11);
    EXPECT_EQ(headers.actionRetryLimit, 3u);
    EXPECT_TRUE(headers.retryLimitPresent);
    EXPECT_EQ(headers.actionUIName, "One%20action");

    std::string script;
    const ActionData action = Fields(11, script);
    EXPECT_EQ(script, "run one\r\nrun two");
    ASSERT_NE(action.contentType.Name(), nullptr);
    EXPECT_EQ(std::string(action.contentType.Name()), "x-Dravin-Windows-Shell");
    EXPECT_EQ(action.siteContext, "http://127.0.0.1:52311/sites/actionsite");
    EXPECT_EQ(action.contentContext, "11");
    EXPECT_EQ(action.activateWhenCount, 2u);
    EXPECT_TRUE(action.activated);
    ASSERT_EQ(action.parameters.Count(), 1u);
    EXPECT_EQ(action.parameters.Item(0).value, "caf\xC3\xA9");
}

TEST_F(GeneratedActionsTest, TheOriginAndTheScriptTypeAreTheMessagesOwn) {
    Headers(12);
    std::string script;
    const ActionData action = Fields(12, script);
    EXPECT_EQ(script, "x");
    ASSERT_NE(action.contentType.Name(), nullptr);
    EXPECT_EQ(std::string(action.contentType.Name()), "x-Sh");
    EXPECT_EQ(action.contentContext, "5");
}

TEST_F(GeneratedActionsTest, AGroupLeaderIsADigestOfItsSubActions) {
    const ActionGroupHeaderSet headers = Headers(20);
    EXPECT_EQ(headers.actionTryLimit, 2u);
    EXPECT_TRUE(headers.tryLimitPresent);
    const auto [start, end] = ranges.at(20);
    const std::string leader = text.substr(start, end - start);
    EXPECT_NE(leader.find("content-type: multipart/digest;"), std::string::npos);
    EXPECT_NE(leader.find("x-dravin-id: 21\r\n"), std::string::npos);
    EXPECT_NE(leader.find("x-dravin-id: 22\r\n"), std::string::npos);
    EXPECT_LT(leader.find("x-dravin-id: 21\r\n"), leader.find("x-dravin-id: 22\r\n"));
}

} // namespace
