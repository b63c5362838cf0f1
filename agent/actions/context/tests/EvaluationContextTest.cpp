// The evaluation context's last-error record and failure lines, and the behaviours towards
// unrecognised commands.
#include "agent/actions/context/EvaluationContext.h"
#include "agent/actions/context/UnknownCommandBehavior.h"
#include "agent/actions/context/tests/RecordingEvaluationContext.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class EvaluationContextTest : public ::testing::Test {
protected:
    EvaluationContextTest() { context.log = &log; }

    RecordingLog log;
    RecordingEvaluationContext context;
};

TEST_F(EvaluationContextTest, ANewContextHasNoError) {
    EXPECT_FALSE(context.HasError());
    EXPECT_FALSE(context.IsSubstitutionFailure());
    EXPECT_EQ(context.GetLastErrorMessage(), "");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(EvaluationContextTest, AFailureIsTheLastErrorAndWritesOneFailureLine) {
    context.LogEchoFailure("Site not found", "arguments", 7, 19, 1);
    EXPECT_TRUE(context.HasError());
    EXPECT_FALSE(context.IsSubstitutionFailure());
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Command failed (Site not found)|arguments|7|19|1"});
    EXPECT_EQ(context.GetLastErrorMessage(), "Site not found");
    // Asking clears the pending mark, never the message.
    EXPECT_FALSE(context.HasError());
    EXPECT_EQ(context.GetLastErrorMessage(), "Site not found");
    EXPECT_TRUE(context.calls.empty()) << context.calls.front();
}

TEST_F(EvaluationContextTest, ASubstitutionFailureRecordsItsOwnMessage) {
    context.LogEchoSubstitutionFailure("{bad relevance}", 3, 55, 0);
    EXPECT_TRUE(context.HasError());
    EXPECT_TRUE(context.IsSubstitutionFailure());
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Relevance substitution failed|{bad relevance}|3|55|0"});
    EXPECT_EQ(context.GetLastErrorMessage(), "Invalid Relevance Clause");
    EXPECT_EQ(context.GetLastErrorMessage(), "Invalid Relevance Clause");

    // A later plain failure replaces the record and is no substitution failure.
    context.LogEchoFailure("parameter add syntax", "x", 3, 55, 0);
    EXPECT_FALSE(context.IsSubstitutionFailure());
    EXPECT_EQ(context.GetLastErrorMessage(), "parameter add syntax");
}

TEST_F(EvaluationContextTest, WithoutALogTheFailureIsStillRecorded) {
    context.log = nullptr;
    context.LogEchoFailure("Invalid numerical parameter", "x", 0, 24, 0);
    EXPECT_EQ(context.GetLastErrorMessage(), "Invalid numerical parameter");
    EXPECT_TRUE(log.lines.empty());
}

TEST(UnknownCommandBehaviorTest, WithoutASetEveryCommandMayBeSkipped) {
    const UnknownCommandBehavior behavior = UnknownCommandBehavior::IgnoreUnknownCommands();
    for (const char* line : {"", "regset x", "   anything at all", "\t\r\n"})
        EXPECT_TRUE(behavior.CommandCanBeIgnored(line)) << line;
}

TEST(UnknownCommandBehaviorTest, WithAnEmptySetNoCommandMayBeSkipped) {
    const UnknownCommandBehavior behavior = UnknownCommandBehavior::ThrowOnUnknownCommands();
    for (const char* line : {"", "regset x", "   anything at all", "\t\r\n"})
        EXPECT_FALSE(behavior.CommandCanBeIgnored(line)) << line;
}

TEST(UnknownCommandBehaviorTest, ASetNamesThePrefixesExactly) {
    const UnknownCommandBehavior behavior =
        UnknownCommandBehavior::IgnoreCommands({"regset", "dos ", "regset"});
    struct Case {
        const char* line;
        bool ignored;
    };
    for (const Case& c : std::vector<Case>{{"  regset x", true},
                                           {"\t\r\nregset64 x", true},
                                           {"RegSet x", false},
                                           {"dos x", true},
                                           {"dos", false},
                                           {" x regset", false},
                                           {"", false}})
        EXPECT_EQ(behavior.CommandCanBeIgnored(c.line), c.ignored) << c.line;
}

TEST(UnknownCommandBehaviorTest, TheSetIsACopy) {
    std::set<std::string> prefixes = {"copy"};
    const UnknownCommandBehavior behavior = UnknownCommandBehavior::IgnoreCommands(prefixes);
    prefixes.clear();
    EXPECT_TRUE(behavior.CommandCanBeIgnored("copy a b"));
}

} // namespace
