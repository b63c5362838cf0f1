// The root server over a deployment context double, and in the query tools' context, which has
// no deployment data.
#include "agent/eval/context/EvalContext.h"
#include "agent/inspectors/usage/tests/AgentStateAnswers.h"
#include "relevance/engine/contexts/InspectorDeploymentContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace rootserver {
namespace {

using AgentStateTest::MessageOf;

class DeploymentContext : public InspectorContext, public InspectorDeploymentContext {
public:
    void GetDeploymentData(InspectorDeploymentData* out) const override {
        out->rootServerHostName = data.rootServerHostName;
        out->rootServerId = data.rootServerId;
    }
    InspectorDeploymentData data;
};

class RootServerAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    DeploymentContext context;
};

TEST_P(RootServerAnswers, TheHostNameAndIdAsTheAgentRecordedThem) {
    context.data.rootServerHostName = "root-a.example:52311";
    context.data.rootServerId = 4294967295u;
    EXPECT_EQ(Answer("host name of root server"), "root-a.example:52311");
    EXPECT_EQ(Answer("id of root server"), "4294967295");
    // Each answer asks the agent afresh.
    context.data.rootServerHostName = "root-b";
    EXPECT_EQ(Answer("host name of root server"), "root-b");
}

TEST_P(RootServerAnswers, AnAgentThatNeverRegistered) {
    EXPECT_EQ(Answer("exists root server"), "True");
    EXPECT_EQ(Answer("exists host name of root server"), "False");
    EXPECT_EQ(Answer("id of root server"), "0");
}

TEST_P(RootServerAnswers, TheQueryToolsKnowNoRootServer) {
    EvalContext query(nullptr);
    SetEvalContext(query, false);
    EXPECT_EQ(RelevanceAnswer("exists root server", &query), "True");
    EXPECT_EQ(MessageOf("host name of root server", &query), "E: No inspector context.");
    EXPECT_EQ(MessageOf("id of root server", &query), "E: No inspector context.");
}

INSTANTIATE_TEST_SUITE_P(Locales, RootServerAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(RootServerVocabulary, PhrasesAndFingerprints) {
    using namespace corevocabulary;
    const FingerprintFunction unknown = nullptr;
    ExpectProperties({
        {"", "root server", "root servers", "", "root server", unknown},
        {"root server", "host name", "host names", "", "string", unknown},
        {"root server", "id", "ids", "", "integer", unknown},
    });
}

} // namespace
} // namespace rootserver
