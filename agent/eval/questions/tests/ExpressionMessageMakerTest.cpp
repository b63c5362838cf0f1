// ExpressionMessageMaker: failures worded by class and phase, the dispatch order, the fallbacks,
// the 256-byte limit and real relevance failures.
#include "agent/eval/questions/ExpressionMessageMaker.h"

#include "agent/eval/questions/EvaluationRefusals.h"
#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "foundation/io/encodings/BinaryStringErrors.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/grammar/ParsingFailure.h"
#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/errors/EngineErrors.h"
#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/errors/UserDefinedInspectionError.h"
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/expressions/InspectorInterruption.h"
#include "relevance/engine/expressions/TupleErrors.h"
#include "relevance/engine/registry/InspectorBlacklisted.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/syntax/SyntaxErrors.h"
#include "relevance/inspectors/solaris/scf/SolSCFErrors.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

enum class Phase { Parsing, Evaluation, Coercion };

// Throws with `raise` and hands the failure to the dispatcher of `phase`.
std::string MessageFor(Phase phase, const std::function<void()>& raise,
                       ExpressionMessageMaker& maker) {
    try {
        raise();
    } catch (...) {
        switch (phase) {
        case Phase::Parsing:
            maker.HandleParsingException();
            break;
        case Phase::Evaluation:
            maker.HandleEvaluationException();
            break;
        case Phase::Coercion:
            maker.HandleCoercionException();
            break;
        }
    }
    return std::string(maker.MessageText());
}

std::string MessageFor(Phase phase, const std::function<void()>& raise) {
    ExpressionMessageMaker maker;
    return MessageFor(phase, raise, maker);
}

template <class E, class... Args>
std::function<void()> Raise(Args... args) {
    return [=] { throw E(args...); };
}

class ParsedOnly : public DebuggableException {
public:
    UStringRef<UTF8> uwhat() const noexcept override { return U8("odd parser state"); }
};

class HashTrouble : public InspectorDefinedError {
public:
    ConstData Message() const override { return ConstData("Invalid hash algorithm"); }
};

struct Case {
    const char* name;
    Phase phase;
    std::function<void()> raise;
    std::string message;
};

class MessageCases : public ::testing::TestWithParam<Case> {};

TEST_P(MessageCases, WordsTheFailure) {
    const Case& c = GetParam();
    EXPECT_EQ(MessageFor(c.phase, c.raise), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MessageCases,
    ::testing::Values(
        Case{"ParsingFailure", Phase::Parsing, Raise<ParsingFailure>(),
             "This expression could not be parsed."},
        Case{"TupleIndex", Phase::Parsing, Raise<TupleIndexOutOfRange>(std::int64_t{7}),
             "The tuple index 7 is out of range."},
        Case{"NegativeTupleIndex", Phase::Parsing, Raise<TupleIndexOutOfRange>(std::int64_t{-3}),
             "The tuple index -3 is out of range."},
        Case{"ItWithoutWhose", Phase::Parsing, Raise<ItUsedWithoutWhose>(),
             "\"It\" used outside of \"whose\" clause."},
        Case{"OperatorNotDefined", Phase::Parsing,
             Raise<OperationNotDefined>(ConstData("less than")),
             "The operator \"less than\" is not defined."},
        Case{"Blacklisted", Phase::Parsing, Raise<InspectorBlacklisted>(std::string("file:size")),
             "The inspector 'file:size' is blacklisted."},
        Case{"UnfinishedComment", Phase::Parsing, Raise<UnfinishedCommentError>(),
             "A comment was not terminated."},
        Case{"TooDeeplyNested", Phase::Parsing, Raise<ExpressionTooDeeplyNested>(),
             "This expression is too deeply nested."},
        Case{"OtherParsingDebuggable", Phase::Parsing, Raise<ParsedOnly>(),
             "The expression could not be understood: odd parser state"},
        Case{"OtherParsingStandard", Phase::Parsing, Raise<std::runtime_error>("boom"),
             "The expression could not be understood for an unknown reason."},
        Case{"OtherParsingNotAnException", Phase::Parsing, [] { throw 42; },
             "The expression could not be understood for an unknown reason."},
        // A failed service configuration library call is no system error.
        Case{"LibraryCallFailure", Phase::Evaluation, Raise<SolSCF::ValueTypeError>(),
             "The expression could not be evaluated for an unknown reason."},
        Case{"BadAllocInEvaluation", Phase::Evaluation, Raise<std::bad_alloc>(),
             "There's not enough memory."},
        Case{"Interrupted", Phase::Evaluation, Raise<InspectorInterruption>(),
             "Inspector interrupted."},
        Case{"Nonexistent", Phase::Evaluation, Raise<ArgumentDoesNotExist>(),
             "Singular expression refers to nonexistent object."},
        Case{"UserDefined", Phase::Evaluation,
             Raise<UserDefinedInspectionError>(ConstData("disk full")),
             "User-defined error: disk full"},
        Case{"InspectorDefined", Phase::Evaluation, Raise<HashTrouble>(), "Invalid hash algorithm"},
        Case{"CannotEvaluateNow", Phase::Evaluation, Raise<CannotEvaluateNow>(),
             "Cannot evaluate expression now or in this context."},
        Case{"TooManyDatasources", Phase::Evaluation, Raise<TooManyDatasources>(),
             "Cannot evaluate the expression because refers to multiple datasources."},
        Case{"SpecificUnrepresentableFirst", Phase::Evaluation,
             Raise<UnrepresentableBinaryStringU16>(),
             "Unrepresentable binary data in binary_string. Not UTF-16."},
        Case{"PlainUnrepresentable", Phase::Evaluation, Raise<UnrepresentableBinaryString>(),
             "Unrepresentable binary data in binary_string."},
        Case{"NotValidHex", Phase::Evaluation, Raise<NotValidHEX>(),
             "Input is not valid hexadecimal."},
        Case{"NotValidHexWithInnerError", Phase::Evaluation,
             Raise<NotValidHEX>(U8("odd digit count")),
             "Input is not valid hexadecimal. Error is: odd digit count"},
        Case{"NoSuchObjectFallsBack", Phase::Evaluation, Raise<NoSuchObject>(),
             "The expression could not be evaluated: NoSuchObject"},
        Case{"BinaryManipulationFallsBack", Phase::Evaluation,
             Raise<BinaryManipulationNotSupported>(),
             "The expression could not be evaluated: Operation not supported for Binary data."},
        Case{"LateParsingFailure", Phase::Evaluation,
             Raise<UnexpectedCharacter>(std::uint8_t{0x01}),
             "This expression contained a character which is not allowed."},
        Case{"OtherEvaluationStandard", Phase::Evaluation, Raise<std::logic_error>("x"),
             "The expression could not be evaluated for an unknown reason."},
        Case{"OperatorInCoercion", Phase::Coercion, Raise<OperationNotDefined>(ConstData("as")),
             "The operator \"as\" is not defined."},
        Case{"OtherCoercion", Phase::Coercion, Raise<ExceptionPL>(U8("no cast")),
             "The expression could not be converted: no cast"},
        Case{"OtherCoercionUnknown", Phase::Coercion, [] { throw 'c'; },
             "The expression could not be converted for an unknown reason."},
        Case{"ParsingClassInCoercionIsOther", Phase::Coercion, Raise<ParsingFailure>(),
             "The expression could not be converted: ParsingFailure"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ExpressionMessageMakerTest, EachDispatchLeavesOnlyItsOwnMessage) {
    ExpressionMessageMaker maker;
    MessageFor(Phase::Parsing, Raise<ParsingFailure>(), maker);
    EXPECT_EQ(MessageFor(Phase::Evaluation, Raise<ArgumentNotUnique>(), maker),
              "Singular expression refers to non-unique object.");
}

TEST(ExpressionMessageMakerTest, TrailingNulsOfAnExceptionTextAreDropped) {
    const std::string text("abc\0\0", 5);
    EXPECT_EQ(MessageFor(Phase::Evaluation, Raise<UserDefinedInspectionError>(ConstData(text))),
              "User-defined error: abc");
}

TEST(ExpressionMessageMakerTest, LongMessagesAreCutAt256Bytes) {
    const std::string text(1000, 'x');
    const std::string message =
        MessageFor(Phase::Evaluation, Raise<UserDefinedInspectionError>(ConstData(text)));
    ASSERT_EQ(message.size(), ExpressionMessageMaker::capacity);
    EXPECT_EQ(message, "User-defined error: " + std::string(256 - 20, 'x'));
}

// `count` copies of `piece`.
std::string Repeated(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t n = 0; n < count; ++n)
        text += piece;
    return text;
}

TEST(ExpressionMessageMakerTest, ACutMessageEndsOnAWholeCharacter) {
    const std::string prefix = "User-defined error: "; // 20 bytes
    struct Cut {
        std::string text;
        std::size_t kept; // bytes of the message
    };
    const Cut cuts[] = {
        {"x" + Repeated("\xC3\xA9", 200), 255},
        {Repeated("\xC3\xA9", 200), 256},
        {"x" + Repeated("\xE2\x82\xAC", 100), 255},
        {"xx" + Repeated("\xE2\x82\xAC", 100), 256},
        {"xxx" + Repeated("\xE2\x82\xAC", 100), 254},
        {"x" + Repeated("\xF0\x9F\x98\x80", 100), 253},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.kept);
        const std::string message =
            MessageFor(Phase::Evaluation, Raise<UserDefinedInspectionError>(ConstData(cut.text)));
        EXPECT_EQ(message, (prefix + cut.text).substr(0, cut.kept));
    }
    // Once a text is cut, nothing after it is added, not even what would fit.
    const std::string name = "y" + Repeated("\xC3\xA9", 200);
    const std::string message =
        MessageFor(Phase::Evaluation, Raise<OperationNotDefined>(ConstData(name)));
    EXPECT_EQ(message, ("The operator \"" + name).substr(0, 255));
}

// A subclass replaces one handler; the dispatch still finds it.
class QuietInterruptions : public ExpressionMessageMaker {
public:
    using ExpressionMessageMaker::Handle;
    void Handle(const InspectorInterruption&) override { Append(std::string_view("stopped")); }
};

TEST(ExpressionMessageMakerTest, SubclassReplacesAHandler) {
    QuietInterruptions maker;
    EXPECT_EQ(MessageFor(Phase::Evaluation, Raise<InspectorInterruption>(), maker), "stopped");
}

// Real relevance: the engine's own failures reach the user as these words.
std::string ParseMessage(const std::string& text) {
    ExpressionMessageMaker maker;
    std::unique_ptr<InspectorExpression, void (*)(InspectorExpression*)> expression(
        Create_New_Inspector_Expression(nullptr), &Delete_Inspector_Expression);
    try {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        Add_Text_To_Inspector_Expression(expression.get(),
                                         UStringRef<UTF8>(bytes, bytes + text.size()));
        End_Text_Of_Inspector_Expression(expression.get());
    } catch (...) {
        maker.HandleParsingException();
    }
    return std::string(maker.MessageText());
}

TEST(ExpressionMessageMakerTest, WordsRealParserFailures) {
    EXPECT_EQ(ParseMessage("(1"), "This expression could not be parsed.");
    EXPECT_EQ(ParseMessage("\"abc"), "A string constant had no ending quotation mark.");
    EXPECT_EQ(ParseMessage("1 /* open"), "A comment was not terminated.");
    const int levels = 100000;
    std::string deep;
    for (int level = 0; level < levels; ++level)
        deep += "-(1+";
    deep += "1" + std::string(levels, ')');
    EXPECT_EQ(ParseMessage(deep), "This expression is too deeply nested.");
}

} // namespace
