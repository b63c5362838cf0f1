// The analysis inspector over an analysis interface of the test's own: the message being
// evaluated, its last analysis time, the contexts that lack the interface or its operation, and
// the fingerprint of the "CurrentAnalysis" dependency that results using "analysis" keep.
#include "agent/inspectors/analysis/Analysis.h"
#include "relevance/engine/contexts/InspectorAnalysisContext.h"
#include "relevance/engine/fingerprint/GlobalDependency.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace corevocabulary;

std::optional<std::int64_t> current;

bool Current(InspectorAnalysisData* data) {
    if (!current) return false;
    data->lastAnalysed = *current;
    return true;
}

class AnalysisContext : public InspectorContext, public InspectorAnalysisContext {
public:
    AnalysisContext() { GetCurrentAnalysisData = &Current; }
};

// The state of the "CurrentAnalysis" dependency as the engine reads it.
std::uint32_t DependencyState(const InspectorContext* context) {
    const InspectorContextMaintainer maintainer(context);
    for (std::uint32_t n = 0; n < GlobalDependencyCount(); ++n) {
        const GlobalDependencyEntry entry = LookupGlobalDependency(n);
        if (std::string(reinterpret_cast<const char*>(entry.name.begin()), entry.name.Size()) !=
            "CurrentAnalysis")
            continue;
        Fingerprinter fingerprinter;
        entry.fingerprint(fingerprinter);
        return fingerprinter.Sum();
    }
    ADD_FAILURE() << "no CurrentAnalysis dependency";
    return 0;
}

class AnalysisAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    void TearDown() override { current.reset(); }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    AnalysisContext context;
};

TEST_P(AnalysisAnswers, AFirstEvaluationHasNoLastTime) {
    EXPECT_EQ(Answer("exists analysis"), "False");
    current = 0;
    EXPECT_EQ(Answer("exists analysis"), "True");
    EXPECT_EQ(Answer("exists last time of analysis"), "False");
    current = 1700000000000000;
    EXPECT_EQ(Answer("last time of analysis"), "Tue, 14 Nov 2023 22:13:20 +0000");
}

TEST_P(AnalysisAnswers, TheDependencyFollowsTheDateAnalysed) {
    current = 1700000000000000;
    const std::uint32_t first = DependencyState(&context);
    EXPECT_EQ(DependencyState(&context), first);
    current = 1700000000000001;
    EXPECT_NE(DependencyState(&context), first);
    // No message counts as never analysed.
    current = 0;
    const std::uint32_t never = DependencyState(&context);
    current.reset();
    EXPECT_EQ(DependencyState(&context), never);
}

TEST_P(AnalysisAnswers, NotInAContextWithoutTheInterfaceOrItsOperation) {
    EXPECT_EQ(RelevanceAnswer("exists analysis", nullptr), "evaluate: NoInspectorContext");
    AnalysisContext empty;
    empty.GetCurrentAnalysisData = nullptr;
    EXPECT_EQ(RelevanceAnswer("exists analysis", &empty),
              "evaluate: InspectorAnalysisContextError");
}

INSTANTIATE_TEST_SUITE_P(Locales, AnalysisAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(AnalysisVocabulary, PhrasesTypesAndFingerprints) {
    EXPECT_EQ(TypeNamed("analysis").Fingerprint(), nullptr);
    ExpectProperties({
        {"", "analysis", "analysiss", "", "analysis"},
        {"analysis", "last time", "last times", "", "time", &DependsOnlyOnParameters},
    });
    EXPECT_NE(PropertyOf("", "analysis", "").fingerprint, nullptr);
    EXPECT_NE(PropertyOf("", "analysis", "").fingerprint, &DependsOnlyOnParameters);
}

} // namespace
