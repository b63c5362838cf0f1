// The world's "environment" as relevance answers it, under "C" and "C.UTF-8".
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Testing;

class EnvironmentAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    ScopedLocale locale;
};

struct EnvironmentCase {
    const char* relevance;
    const char* answer;
};

TEST_P(EnvironmentAnswers, OwnVariables) {
    ScopedEnvironment variables;
    variables.Set("ZQEA", "1");
    variables.Set("ZQEB", "");
    variables.Set("ZQEC", "x=y");
    variables.Unset("zqea");
    const EnvironmentCase cases[] = {
        {"value of variable \"ZQEA\" of environment", "1"},
        {"value of variable \"ZQEB\" of environment", ""},
        {"variable \"ZQEB\" of environment as string", "ZQEB = "},
        {"variable \"ZQEC\" of environment as string", "ZQEC = x=y"},
        {"exists variable \"zqea\" of environment", "False"},
        {"value of variable \"zqea\" of environment", "evaluate: ArgumentDoesNotExist"},
        {"names of variables whose (name of it starts with \"ZQE\") of environment",
         "ZQEA; ZQEB; ZQEC"},
    };
    for (const EnvironmentCase& c : cases)
        EXPECT_EQ(RelevanceAnswer(c.relevance), c.answer) << c.relevance;
}

INSTANTIATE_TEST_SUITE_P(Locales, EnvironmentAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
