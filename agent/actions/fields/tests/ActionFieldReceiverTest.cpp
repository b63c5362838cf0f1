// The action field receiver over real messages: every header kind, the activation relevance and
// its count, the context-only mode, the trivial flag and the parameters converted from the
// content exchange encoding.
#include "agent/actions/fields/ActionFieldReceiver.h"

#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "testing/SourceTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(Testing::SourcePath("agent/actions/fields/tests/data/" + name),
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Read(const std::string& message, ActionFieldReceiver& receiver) {
    ConstDataReader reader{ConstData(std::string_view(message))};
    ReadReader(reader, receiver);
}

ActionData ReadAction(const std::string& message, bool every = true, bool contextOnly = false) {
    ActionData action;
    ActionFieldReceiver receiver(action, every, contextOnly, nullptr);
    Read(message, receiver);
    return action;
}

std::string Parameter(const ActionData& action, std::string_view name) {
    std::string_view value;
    bool secure = false;
    if (!action.parameters.Find(name, value, secure)) return "<none>";
    return std::string(value);
}

class ActionFieldReceiverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeEncoding("ISO-8859-1", false); }
};

TEST_F(ActionFieldReceiverTest, EveryHeaderIsStoredByItsKind) {
    const std::string message = Fixture("EveryField.msg");
    const ActionData a = ReadAction(message);
    ASSERT_NE(a.contentType.Name(), nullptr);
    EXPECT_EQ(std::string(a.contentType.Name()), "x-Dravin-Windows-Shell");
    EXPECT_EQ(a.actionDistributionPeriod, "0123456789012345678901234567890123456789");
    EXPECT_EQ(a.actionUI1, "01234567890123456789012345678901");
    EXPECT_EQ(a.actionUIDeadlineToRun, "Sat, 19 Dec 2026 10:00:00 +0000");
    EXPECT_EQ(a.postActionShutdown, "restart");
    EXPECT_EQ(a.actionDistributor, "Distributor One");
    EXPECT_EQ(a.actionIssuerName, "Issuer");
    EXPECT_EQ(a.actionUIConfirmationMessage, "Sure?");
    EXPECT_EQ(a.actionUIName, "Name");
    EXPECT_EQ(a.actionUIProgressText, "Working");
    EXPECT_EQ(a.actionUIProgressTitle, "Progress");
    EXPECT_EQ(a.actionUIShortDescription, "Short");
    EXPECT_EQ(a.lockingExempt, "true");
    EXPECT_EQ(a.postActionUIMessageText, "Done text");
    EXPECT_EQ(a.postActionUIMessageTitle, "Done title");
    EXPECT_EQ(a.endUserGroup, "group one");
    EXPECT_EQ(a.actionUIAllowPostponeSeconds, 60u);
    EXPECT_EQ(a.actionUIAutorunSeconds, 45u);
    EXPECT_EQ(a.actionUIRemoteConsoles, 1u);
    EXPECT_EQ(a.actionUIRequestSave, 2u);
    EXPECT_EQ(a.postActionUIShutdownAllowCancel, 1u);
    EXPECT_EQ(a.postActionUIShutdownPostponeSeconds, 300u);
    EXPECT_EQ(a.contentContext, "42");
    EXPECT_EQ(a.siteContext, "http://127.0.0.1:8080/site-a");
    EXPECT_TRUE(a.trivial);
    EXPECT_EQ(a.activateWhenCount, 0u);
    EXPECT_FALSE(a.activated);
    // The body begins after the empty line and the part ends with the input.
    const std::size_t body = message.find("\r\n\r\n") + 4;
    EXPECT_EQ(a.bodyBegin, body);
    EXPECT_EQ(a.bodyEnd, message.size());
}

TEST_F(ActionFieldReceiverTest, ContentTypeAndItsDefault) {
    const ActionData shell =
        ReadAction("content-type: application/x-Dravin-Windows-Shell\r\n\r\nx\r\n");
    EXPECT_EQ(shell.contentType.Major().Value(), MIMEMajorType::application);
    EXPECT_EQ(ReadAction("action-ui-name: a\r\n\r\nx\r\n").contentType, MIMEType::textPlain);
}

TEST_F(ActionFieldReceiverTest, UnknownHeaderChangesNothing) {
    const ActionData plain = ReadAction("\r\nbody\r\n");
    const ActionData unknown = ReadAction("x-other: 1\r\naction-ui-names: n\r\n\r\nbody\r\n");
    EXPECT_EQ(unknown.actionUIName, plain.actionUIName);
    EXPECT_EQ(unknown.parameters.Count(), 0u);
    EXPECT_EQ(unknown.bodyBegin, plain.bodyBegin + 32);
    EXPECT_FALSE(unknown.trivial);
}

TEST_F(ActionFieldReceiverTest, ActivateWhenCountsAndStopsAtTheFirstTrueOne) {
    struct Case {
        bool every;
        std::vector<std::string> relevances;
        unsigned count;
        bool activated;
    };
    // "not a relevance ((" would throw if it were evaluated.
    const Case cases[] = {
        {true, {"false", "true"}, 2, true},
        {false, {"false", "true"}, 1, false},
        {true, {"true", "not a relevance (("}, 1, true},
        {false, {"true", "not a relevance (("}, 1, true},
        {true, {"false", "false", "false"}, 3, false},
        {true, {"1 = 1"}, 1, true},
    };
    for (const Case& c : cases) {
        std::string message;
        for (const std::string& relevance : c.relevances)
            message += "activate-when: " + relevance + "\r\n";
        message += "\r\nbody\r\n";
        SCOPED_TRACE(message);
        const ActionData a = ReadAction(message, c.every);
        EXPECT_EQ(a.activateWhenCount, c.count);
        EXPECT_EQ(a.activated, c.activated);
    }
}

TEST_F(ActionFieldReceiverTest, ActivateWhenCountStopsAt200) {
    std::string message;
    for (int i = 0; i < 230; ++i)
        message += "activate-when: false\r\n";
    message += "\r\n";
    EXPECT_EQ(ReadAction(message).activateWhenCount, 200u);
}

TEST_F(ActionFieldReceiverTest, ARelevanceErrorPropagatesAndTheNextFieldIsTestedAfresh) {
    ActionData action;
    ActionFieldReceiver receiver(action, true, false, nullptr);
    EXPECT_ANY_THROW(Read("activate-when: not a relevance ((\r\n\r\n", receiver));
    EXPECT_FALSE(action.activated);
    // The guard receiver was reset: the next message's relevance stands alone.
    Read("activate-when: true\r\n\r\n", receiver);
    EXPECT_TRUE(action.activated);
}

TEST_F(ActionFieldReceiverTest, ContextFieldsOnlyStoresTheFourContextFields) {
    const std::string message = Fixture("EveryField.msg");
    const std::string withMore =
        "activate-when: true\r\naction-parameter: \"p\"=\"v\"\r\n" + message;
    const ActionData a = ReadAction(withMore, true, true);
    EXPECT_EQ(a.contentContext, "42");
    EXPECT_EQ(a.siteContext, "http://127.0.0.1:8080/site-a");
    ASSERT_NE(a.contentType.Name(), nullptr);
    EXPECT_EQ(std::string(a.contentType.Name()), "x-Dravin-Windows-Shell");
    EXPECT_EQ(Parameter(a, "p"), "v");
    EXPECT_EQ(a.activateWhenCount, 0u);
    EXPECT_FALSE(a.activated);
    EXPECT_FALSE(a.trivial);
    const ActionData none;
    EXPECT_EQ(a.actionUIName, none.actionUIName);
    EXPECT_EQ(a.actionUI1, none.actionUI1);
    EXPECT_EQ(a.actionDistributionPeriod, none.actionDistributionPeriod);
    EXPECT_EQ(a.endUserGroup, none.endUserGroup);
    EXPECT_EQ(a.actionUIRemoteConsoles, none.actionUIRemoteConsoles);
    EXPECT_EQ(a.postActionUIShutdownPostponeSeconds, none.postActionUIShutdownPostponeSeconds);
}

TEST_F(ActionFieldReceiverTest, TrivialOnlyForOne) {
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"2", false}, {"0", false}, {"x", false}, {"01", true}};
    for (const auto& [value, trivial] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(ReadAction(std::string("trivial-action: ") + value + "\r\n\r\n").trivial,
                  trivial);
    }
}

TEST_F(ActionFieldReceiverTest, ParametersAreConvertedFromTheExchangeSetAndPercentDecoded) {
    const ActionData a = ReadAction("action-parameter: \"na%6De\"=\"caf\xE9 %41\"\r\n"
                                    "action-parameter: \"second\"=\"2\"\r\n"
                                    "action-parameter: \"NAME\"=\"duplicate\"\r\n"
                                    "action-parameter: no quotes\r\n\r\n");
    ASSERT_EQ(a.parameters.Count(), 2u);
    EXPECT_EQ(a.parameters.Item(0).name, "name");
    EXPECT_EQ(Parameter(a, "name"), "caf\xC3\xA9 A");
    EXPECT_EQ(Parameter(a, "second"), "2");
}

} // namespace
