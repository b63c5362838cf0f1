// Relevance substitution over real relevance (no host services): braces and their escapes, plural
// results, failures with the text before them, the timer and the callback; the form with the
// result's type and an error text; argument vectors and first arguments.
#include "agent/eval/substitution/RelevanceSubstitution.h"

#include "agent/eval/context/StringGuardReceiver.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "relevance/engine/registry/InspectorString.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> debugLines;
int timersMade = 0;
int timersLive = 0;
int evaluations = 0;

void RecordDebug(std::string_view text) {
    debugLines.emplace_back(text);
}

class CountedTimer : public ContentEvaluationTimer {
public:
    CountedTimer() : ContentEvaluationTimer("Relevance Substitution") { ++timersLive; }
    ~CountedTimer() override { --timersLive; }
};

std::unique_ptr<ContentEvaluationTimer> MakeTimer() {
    ++timersMade;
    return std::make_unique<CountedTimer>();
}

void CountEvaluation() {
    ++evaluations;
}

// Each evaluation sees the timer of its substitution alive.
void BeforeEvaluation() {
    ++evaluations;
    EXPECT_EQ(timersLive, 1);
}

class RelevanceSubstitutionTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        debugLines.clear();
        timersMade = timersLive = evaluations = 0;
        RelevanceSubstitution::SetDebugLog(&RecordDebug, nullptr);
    }
    void TearDown() override { RelevanceSubstitution::SetDebugLog(nullptr, nullptr); }

    // The substituted line, or "failed: " and what `out` held.
    static std::string Substitute(const std::string& line) {
        std::string out;
        const bool done = RelevanceSubstitution::SubstituteStrings(line, out, nullptr, &MakeTimer,
                                                                   &BeforeEvaluation);
        return done ? out : "failed: " + out;
    }

    Testing::ScopedLocale locale;
};

TEST_P(RelevanceSubstitutionTest, BracesAndTheirEscapes) {
    struct Case {
        const char* line;
        const char* result;
        int evaluations;
    };
    for (const Case& c :
         std::vector<Case>{{"a {{b} c", "a {b} c", 0},
                           {"x{", "x{", 0},
                           {"}} outside }", "}} outside }", 0},
                           {"run {1 + 1} times", "run 2 times", 1},
                           {"{1 = 1}", "True", 1},
                           {"{\"a}}b\"}", "a}b", 1},
                           {"{(\"x\";\"y\";\"z\")}", "xyz", 1},
                           {"[{(\"x\";\"y\")}] [{\"p\"}]", "[xy] [p]", 2},
                           {"\xC3\xA9 {\"\xC3\xA9\" & \"!\"}", "\xC3\xA9 \xC3\xA9!", 1},
                           {"", "", 0}}) {
        evaluations = 0;
        EXPECT_EQ(Substitute(c.line), c.result) << c.line;
        EXPECT_EQ(evaluations, c.evaluations) << c.line;
    }
}

TEST_P(RelevanceSubstitutionTest, AFailureKeepsTheTextBeforeIt) {
    EXPECT_EQ(Substitute("a {1} b {no such inspector zzz} c"), "failed: a 1 b ");
    EXPECT_EQ(debugLines.back(),
              "RelevanceSubstitution::SubstituteStrings() error, returning false");
    EXPECT_EQ(Substitute("keep {1 + 1"), "failed: keep ");
    EXPECT_EQ(debugLines.back(),
              "RelevanceSubstitution::SubstituteStrings() error, can't find matching '}'");
    // "}}" inside an expression never closes it, also at the end of the line.
    EXPECT_EQ(Substitute("{1}}"), "failed: ");
}

// A part whose values fail after the first ones leaves none of them behind.
TEST_P(RelevanceSubstitutionTest, AFailureLeavesNothingOfItsPart) {
    EXPECT_EQ(Substitute("a {(\"x\"; \"y\"; (1 / 0) as string)} b"), "failed: a ");
}

// The sink form hands on the same text, piece by piece and never an empty piece; on failure
// what it handed on ends before the failing part, or inside it where its values failed late.
TEST_P(RelevanceSubstitutionTest, TheSinkFormHandsOnTheSameText) {
    for (const char* line :
         {"a {{b} c", "x{", "run {1 + 1} times", "{(\"x\";\"y\";\"z\")}", "{}", "", "{\"\"}",
          "[{(\"x\";\"y\")}] [{\"p\"}]", "\xC3\xA9 {\"\xC3\xA9\" & \"!\"}",
          "a {1} b {no such inspector zzz} c", "keep {1 + 1"}) {
        SCOPED_TRACE(line);
        std::string whole;
        const bool wholeDone =
            RelevanceSubstitution::SubstituteStrings(line, whole, nullptr, nullptr, nullptr);
        std::string pieces;
        bool anEmptyPiece = false;
        const bool piecesDone = RelevanceSubstitution::SubstituteStrings(
            line,
            [&](std::string_view piece) {
                anEmptyPiece |= piece.empty();
                pieces.append(piece);
            },
            nullptr, nullptr, nullptr);
        EXPECT_EQ(piecesDone, wholeDone);
        EXPECT_EQ(pieces, whole);
        EXPECT_FALSE(anEmptyPiece);
    }
}

TEST_P(RelevanceSubstitutionTest, OneTimerScopesEachSubstitution) {
    EXPECT_EQ(Substitute("{1} {2} {3}"), "1 2 3");
    EXPECT_EQ(timersMade, 1);
    EXPECT_EQ(timersLive, 0);
    EXPECT_EQ(evaluations, 3);
    EXPECT_EQ(Substitute(""), "");
    EXPECT_EQ(timersMade, 1);
}

TEST_P(RelevanceSubstitutionTest, OneExpressionAppendsItsValues) {
    std::string out = "kept:";
    EXPECT_TRUE(RelevanceSubstitution::EvaluateRelevanceAsString("(1;2;3)", out, nullptr, nullptr));
    EXPECT_EQ(out, "kept:123");
    EXPECT_TRUE(RelevanceSubstitution::EvaluateRelevanceAsString("elements of set of (\"a\")", out,
                                                                 nullptr, nullptr));
    EXPECT_EQ(out, "kept:123a");
    // A plural result without values appends nothing.
    EXPECT_TRUE(RelevanceSubstitution::EvaluateRelevanceAsString("(1;2) whose (it > 5)", out,
                                                                 nullptr, nullptr));
    EXPECT_EQ(out, "kept:123a");
    for (const char* broken : {"1 +", "no such inspector zzz", "\"unclosed", "1 / 0", ""}) {
        debugLines.clear();
        EXPECT_FALSE(
            RelevanceSubstitution::EvaluateRelevanceAsString(broken, out, nullptr, nullptr))
            << broken;
        EXPECT_EQ(out, "kept:123a");
        ASSERT_FALSE(debugLines.empty()) << broken;
        EXPECT_EQ(debugLines.back().rfind("RelevanceSubstitution::EvaluateRelevanceAsString() ", 0),
                  0u)
            << broken;
    }
}

TEST_P(RelevanceSubstitutionTest, TheFormWithTypeTimeAndMessage) {
    StringGuardReceiver receiver(nullptr);
    ExpressionMessageMaker messages;
    std::string type;
    TimeInterval elapsed(-1);
    evaluations = 0;
    ASSERT_TRUE(RelevanceSubstitution::EvaluateRelevanceAsString("1 + 1", receiver, type, elapsed,
                                                                 messages, &CountEvaluation));
    EXPECT_EQ(type, "integer");
    EXPECT_GE(elapsed.Microseconds(), 0);
    const void* value = receiver.Evaluator().FirstValue();
    ASSERT_NE(value, nullptr);
    const ConstData text = static_cast<const inspector_string*>(value)->Bytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.begin()), text.Size()), "2");
    EXPECT_EQ(evaluations, 1);

    EXPECT_FALSE(RelevanceSubstitution::EvaluateRelevanceAsString("1 +", receiver, type, elapsed,
                                                                  messages, nullptr));
    EXPECT_FALSE(messages.MessageText().empty());
}

INSTANTIATE_TEST_SUITE_P(Locales, RelevanceSubstitutionTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// Argument vectors, with a converter that copies or fails at a chosen argument.
int conversions = 0;
int failAt = -1;

bool CopyOrFail(UStringRef<UTF8> text, std::string& out, const char*) {
    if (conversions++ == failAt) return false;
    out.assign(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
    return true;
}

class ArgumentVectorTest : public ::testing::Test {
protected:
    ArgumentVectorTest() {
        conversions = 0;
        failAt = -1;
        RelevanceSubstitution::SetTranscodeFunctions(&CopyOrFail, nullptr, nullptr);
    }
    ~ArgumentVectorTest() override {
        RelevanceSubstitution::SetTranscodeFunctions(&ClientUTF8ToLocal, &ClientUTF8ToZqv,
                                                     &ClientLocalToUTF8);
    }

    static std::vector<std::string> Split(const std::string& line) {
        const ArgumentVector argv(RelevanceSubstitution::ConvertToArgv(line));
        std::vector<std::string> arguments;
        if (argv.Get() == nullptr) return {"(none)"};
        for (char** argument = argv.Get(); *argument != nullptr; ++argument)
            arguments.emplace_back(*argument);
        return arguments;
    }
};

TEST_F(ArgumentVectorTest, Splitting) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Split("\"a b\" c"), (V{"a b", "c"}));
    EXPECT_EQ(Split("  prog\targ  "), (V{"prog", "arg"}));
    EXPECT_EQ(Split("\"say \\\"hi\\\"\" x"), (V{"say \"hi\"", "x"}));
    EXPECT_EQ(Split("a\"b c\"d e"), (V{"ab cd", "e"}));
    EXPECT_EQ(Split("back\\slash \"\""), (V{"back\\slash", ""}));
    EXPECT_EQ(Split("a \"open b c"), (V{"a"}));
    EXPECT_EQ(Split("\"open"), (V{"(none)"}));
    EXPECT_EQ(Split("   \t "), (V{"(none)"}));
    EXPECT_EQ(Split(""), (V{"(none)"}));
}

TEST_F(ArgumentVectorTest, AFailedConversionFreesEverything) {
    // Leaks would be reported by the address sanitizer at the end of the run.
    for (int at : {0, 1, 2}) {
        conversions = 0;
        failAt = at;
        EXPECT_EQ(RelevanceSubstitution::ConvertToArgv("a b c"), nullptr) << at;
    }
    RelevanceSubstitution::SetTranscodeFunctions(nullptr, nullptr, nullptr);
    EXPECT_EQ(RelevanceSubstitution::ConvertToArgv("a"), nullptr);
}

TEST_F(ArgumentVectorTest, FirstArguments) {
    struct Case {
        const char* line;
        const char* first;
    };
    for (const Case& c : std::vector<Case>{{"  \r\n\"a b\" c", "a b"},
                                           {"prog x", "prog"},
                                           {"", ""},
                                           {"\"open", ""},
                                           {"a\"b\"c d", "abc"}}) {
        std::string first = "stale";
        RelevanceSubstitution::GetFirstArgument(first, c.line);
        EXPECT_EQ(first, c.first) << c.line;
    }
}

} // namespace
