// The deployment inspectors over a deployment context of the test's own: the computer id with
// the "ComputerID" dependency that results using it keep, and the contexts without the interface.
#include "relevance/engine/contexts/InspectorDeploymentContext.h"
#include "relevance/engine/fingerprint/GlobalDependency.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace corevocabulary;

class DeploymentContext : public InspectorContext, public InspectorDeploymentContext {
public:
    void GetDeploymentData(InspectorDeploymentData* out) const override {
        ++calls;
        *out = data;
    }
    InspectorDeploymentData data;
    mutable int calls = 0;
};

// The state of the named global dependency as the engine reads it when it checks a fingerprint.
std::uint32_t DependencyState(const std::string& name, const InspectorContext* context) {
    const InspectorContextMaintainer maintainer(context);
    for (std::uint32_t n = 0; n < GlobalDependencyCount(); ++n) {
        const GlobalDependencyEntry entry = LookupGlobalDependency(n);
        if (std::string(reinterpret_cast<const char*>(entry.name.begin()), entry.name.Size()) !=
            name)
            continue;
        Fingerprinter fingerprinter;
        entry.fingerprint(fingerprinter);
        return fingerprinter.Sum();
    }
    ADD_FAILURE() << "no " << name << " dependency";
    return 0;
}

class DeploymentAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    DeploymentContext context;
};

TEST_P(DeploymentAnswers, TheComputerIdIsZeroBeforeRegistrationAndKeepsAll64Bits) {
    EXPECT_EQ(Answer("computer id"), "0");
    context.data.computerId = 12345;
    EXPECT_EQ(Answer("computer id"), "12345");
    context.data.computerId = 1ull << 63;
    EXPECT_EQ(Answer("computer id"), "-9223372036854775808");
    context.data.computerId = ~0ull;
    EXPECT_EQ(Answer("computer id"), "-1");
}

TEST_P(DeploymentAnswers, ANewComputerIdMakesTheDependencyStale) {
    context.data.computerId = 12345;
    const std::uint32_t first = DependencyState("ComputerID", &context);
    EXPECT_EQ(DependencyState("ComputerID", &context), first);
    context.data.computerId = 12346;
    EXPECT_NE(DependencyState("ComputerID", &context), first);
}

TEST_P(DeploymentAnswers, NotInAContextWithoutTheInterface) {
    EXPECT_EQ(RelevanceAnswer("computer id", nullptr), "evaluate: NoInspectorContext");
    InspectorContext bare;
    EXPECT_EQ(RelevanceAnswer("computer id", &bare), "evaluate: NoInspectorContext");
}

INSTANTIATE_TEST_SUITE_P(Locales, DeploymentAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(DeploymentVocabulary, ComputerIdPhrases) {
    ExpectProperties({
        {"", "computer id", "computer ids", "", "integer"},
    });
    EXPECT_NE(PropertyOf("", "computer id", "").fingerprint, nullptr);
    EXPECT_NE(PropertyOf("", "computer id", "").fingerprint, &DependsOnlyOnParameters);
}

} // namespace
