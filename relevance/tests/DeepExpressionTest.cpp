// Expressions far longer and deeper than anyone writes by hand: chains of a hundred thousand
// operators, runs of unary operators, and nesting past the language's limit. Each gives its
// answer or the nesting error, never a crash of the stack; the deepest nesting the limit allows
// is also evaluated on a thread with the smallest stack the agent gives its threads.
#include "relevance/engine/evaluation/GuardAutomaton.h"
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/AddressSanitizer.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Repeated(const std::string& piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// `inner` wrapped `depth` times in `open` ... `close`.
std::string Nested(const std::string& open, const std::string& inner, const std::string& close,
                   std::size_t depth) {
    return Repeated(open, depth) + inner + Repeated(close, depth);
}

struct ChainCase {
    const char* name;
    std::string text;
    std::string answer;
};

std::vector<ChainCase> ChainCases() {
    const std::string sum = "1" + Repeated(" + 1", 20000);
    return {
        {"a sum of 100,000 terms", "1" + Repeated("+1", 99999), "100000"},
        {"plus and minus", "0" + Repeated(" + 2 - 1", 15000), "15000"},
        {"100,000 unary minus", Repeated("-", 100000) + "7", "7"},
        {"99,999 unary minus", Repeated("- ", 99999) + "7", "-7"},
        {"100,000 not", Repeated("not ", 100000) + "true", "True"},
        {"99,999 not", Repeated("not ", 99999) + "true", "False"},
        {"a run of not over a run of minus",
         Repeated("not ", 1000) + "(" + Repeated("-", 29999) + "1 = 1)", "False"},
        // Each node keeps its operands while its value is current: short pieces keep that small.
        {"30,000 concatenations", "\"ab\"" + Repeated(" & \"\"", 29999) + " & \"c\"", "abc"},
        {"30,000 and", "true" + Repeated(" and true", 30000), "True"},
        {"30,000 and, false last", "true" + Repeated(" and true", 30000) + " and false", "False"},
        {"30,000 and, false first", "false" + Repeated(" and true", 30000), "False"},
        {"30,000 or", "false" + Repeated(" or false", 30000) + " or true", "True"},
        {"and and or", "true" + Repeated(" and true or false", 10000), "True"},
        {"a collection of 3,000 values", "number of (1" + Repeated("; 1", 2999) + ")", "3000"},
        {"collections of collections", "number of ((1;2)" + Repeated("; (1;2)", 2999) + ")",
         "6000"},
        {"a collection with empty sides",
         "number of (nothing" + Repeated("; nothing; 1", 3000) + ")", "3000"},
        {"negated operands in a chain", "1" + Repeated(" - -1", 20000), "20001"},
        {"a chain inside a chain", "(" + sum + ")" + Repeated(" * 1", 20000), "20001"},
        {"a comparison of two chains", sum + " = " + sum, "True"},
        {"a chain as a filter's condition",
         "exists (1;2) whose (it" + Repeated(" + 1", 20000) + " = 20002)", "True"},
        {"a chain under a cast", "(" + sum + ") as string", "20001"},
        {"an operand without a value half-way",
         sum + " + 9223372036854775807" + Repeated(" + 1", 20000),
         "evaluate: ArgumentDoesNotExist"},
        {"a failure half-way", sum + " + number of errors \"deep\"" + Repeated(" + 1", 20000),
         "evaluate: UserDefinedInspectionError"},
        {"a plural first operand", "(1;2)" + Repeated(" + 1", 20000),
         "bind: SingularExpressionRequired"},
        {"an operand of the wrong type half-way", sum + " + \"a\"" + Repeated(" + 1", 20000),
         "bind: OperationNotDefined"},
        {"a condition that is not boolean half-way",
         "true" + Repeated(" and true", 10000) + " and 1" + Repeated(" and true", 10000),
         "bind: BooleanExpressionRequired"},
    };
}

TEST(DeepExpressions, LongChainsAndRunsAreAnswered) {
    for (const ChainCase& c : ChainCases()) {
        SCOPED_TRACE(c.name);
        const std::string answer = RelevanceAnswer(c.text);
        EXPECT_EQ(answer.size(), c.answer.size());
        EXPECT_TRUE(answer == c.answer) << answer.substr(0, 200);
    }
}

// Whether a recorded evaluation of `text` seems unchanged when replayed at once, and its value.
bool RecordAndReplay(const std::string& text, std::string& value) {
    ExpressionPtr expression = Bound(text);
    Coerce_Inspector_Expression(expression.get(), "string", "string");
    InspectionFingerprint fingerprint = InspectionFingerprint::Empty();
    const void* first =
        First_Value_Of_Inspector_Expression_With_Fingerprint(expression.get(), &fingerprint);
    const auto& bytes = static_cast<const inspector_string*>(first)->Bytes();
    value.assign(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
    return Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint);
}

TEST(DeepExpressions, ChainsAreFingerprintedAndReplayed) {
    const struct {
        const char* name;
        std::string text;
        std::string value;
    } cases[] = {
        {"sum", "1" + Repeated(" + 1", 29999), "30000"},
        {"unary minus", Repeated("-", 30000) + "7", "7"},
        {"not", Repeated("not ", 30000) + "(1 = 1)", "True"},
        {"collection", "number of (1" + Repeated("; 1", 2999) + ")", "3000"},
        {"concatenation", "\"a\"" + Repeated(" & \"\"", 30000) + " & \"b\"", "ab"},
        {"and", "true" + Repeated(" and 1 = 1", 30000), "True"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value;
        // A path of more than 32 decisions cannot be replayed; the rest replay as unchanged.
        const bool unchanged = RecordAndReplay(c.text, value);
        EXPECT_TRUE(value == c.value) << value.substr(0, 200);
        if (std::string(c.name) != "and") {
            EXPECT_TRUE(unchanged);
        }
    }
}

// Forms of nesting that no loop follows, each `depth` levels deep.
struct NestingForm {
    const char* name;
    std::function<std::string(std::size_t depth)> text;
    std::string answer; // when it is not too deep
};

std::vector<NestingForm> NestingForms() {
    return {
        {"right-leaning sum", [](std::size_t depth) { return Nested("1 + (", "1", ")", depth); },
         ""},
        {"right-leaning and",
         [](std::size_t depth) { return Nested("true and (", "true", ")", depth); }, "True"},
        {"minus of a sum", [](std::size_t depth) { return Nested("- (1 + ", "0", ")", depth); },
         ""},
        {"tuple", [](std::size_t depth) { return Nested("item 0 of (1, ", "2", ")", depth); }, "1"},
        {"if", [](std::size_t depth) { return Nested("if true then (", "5", ") else 0", depth); },
         "5"},
        {"whose",
         [](std::size_t depth) { return Nested("exists (1 whose (", "true", "))", depth); },
         "True"},
        {"right-leaning collection",
         [](std::size_t depth) { return Nested("number of (1; ", "2", ")", depth); }, "2"},
        {"property of a property",
         [](std::size_t depth) { return Nested("first 1 of (", "\"abc\"", ")", depth); }, "a"},
        {"exists", [](std::size_t depth) { return Nested("exists (", "1", ")", depth); }, "True"},
        {"number of", [](std::size_t depth) { return Nested("number of (", "1", ")", depth); },
         "1"},
        {"bar", [](std::size_t depth) { return Nested("(1 / 0) | (", "3", ")", depth); }, "3"},
        {"condition of if",
         [](std::size_t depth) {
             return Nested("(if (", "true", ") then true else false)", depth);
         },
         "True"},
        {"filter of filters",
         [](std::size_t depth) { return Nested("(", "2", ") whose (it > 1)", depth); }, "2"},
        {"concatenation of casts",
         [](std::size_t depth) { return Nested("(\"a\" & ", "\"b\"", ") as string", depth); }, ""},
        {"chains ending in nesting",
         [](std::size_t depth) { return Nested("1 + 1 - 1 + (", "1", ")", depth); }, ""},
        {"left-leaning sum", [](std::size_t depth) { return Nested("- (", "1", ") + 1", depth); },
         ""},
    };
}

TEST(DeepExpressions, NestingPastTheLimitIsRefused) {
    // Every level adds at least one to the nesting.
    for (const NestingForm& form : NestingForms()) {
        SCOPED_TRACE(form.name);
        EXPECT_EQ(RelevanceAnswer(form.text(GuardAutomaton::maximumNesting)),
                  "parse: ExpressionTooDeeplyNested");
    }
    const std::vector<NestingForm> forms = NestingForms();
    for (const NestingForm& form : {forms[0], forms[4]}) {
        SCOPED_TRACE(form.name);
        EXPECT_EQ(RelevanceAnswer(form.text(100000)), "parse: ExpressionTooDeeplyNested");
    }
}

// The answer of `text` computed on a thread whose stack has `stackSize` bytes.
std::string AnswerOnThread(const std::string& text, std::size_t stackSize) {
    struct Job {
        const std::string& text;
        std::string answer;
    } job{text, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    EXPECT_EQ(pthread_attr_setstacksize(&attributes, stackSize), 0);
    pthread_t thread{};
    const auto body = [](void* argument) -> void* {
        auto* run = static_cast<Job*>(argument);
        run->answer = RelevanceAnswer(run->text);
        std::string value;
        // The recording and the replay walk the tree too.
        if (run->answer.find(": ") == std::string::npos) RecordAndReplay(run->text, value);
        return nullptr;
    };
    EXPECT_EQ(pthread_create(&thread, &attributes, body, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return job.answer;
}

// The smallest stack the agent gives a thread of its own. Under AddressSanitizer the unoptimised
// frames carry the checks' spill slots and redzones (one binding step of a binary operator takes
// 672 bytes there, for four locals of 8), so the sanitizer build gives the thread twice as much;
// the release build's tests check the stack as it ships.
constexpr std::size_t smallestThreadStack = ZEL_ADDRESS_SANITIZER ? 2 * 0x80000 : 0x80000;

// The greatest depth of `form` that is not refused as too deeply nested.
std::size_t DeepestAllowed(const NestingForm& form) {
    std::size_t allowed = 1, refused = GuardAutomaton::maximumNesting + 1;
    while (refused - allowed > 1) {
        const std::size_t depth = (allowed + refused) / 2;
        if (RelevanceType(form.text(depth)) == "parse: ExpressionTooDeeplyNested")
            refused = depth;
        else
            allowed = depth;
    }
    return allowed;
}

TEST(DeepExpressions, TheDeepestAllowedNestingFitsTheSmallestThreadStack) {
    for (const NestingForm& form : NestingForms()) {
        SCOPED_TRACE(form.name);
        const std::size_t depth = DeepestAllowed(form);
        EXPECT_GE(depth, GuardAutomaton::maximumNesting / 8);
        const std::string answer = AnswerOnThread(form.text(depth), smallestThreadStack);
        EXPECT_EQ(answer.find("ExpressionTooDeeplyNested"), std::string::npos) << answer;
        if (!form.answer.empty()) {
            EXPECT_EQ(answer, form.answer);
        }
    }
    EXPECT_EQ(AnswerOnThread("1" + Repeated(" + 1", 99999), smallestThreadStack), "100000");
}

} // namespace
