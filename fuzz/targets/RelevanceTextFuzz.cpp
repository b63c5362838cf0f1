// Fuzz target: arbitrary bytes as relevance text, through the lexer alone, through the lexer and
// the parser, and, when the text parses, through the public evaluation functions: bound against
// every type family and evaluated, with an interrupter that stops a long evaluation and a cap on
// the values pulled.
//
// The text must give a parse or one of the failures of bad text (a lexical error,
// ParsingFailure, or the character-set error of an escape run that is not text), never a crash,
// a hang or a leak; the outcome must not depend on how the text is cut into chunks; and the
// parser must never run an action short of operands. Binding and evaluation may fail only with
// the system's own exceptions, never with an internal fault (no allocator, no engine, a stale
// binding) or a foreign exception, and evaluating the same expression twice gives as many values
// and the same failure.
#include "foundation/text/charset/ICUResult.h"
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/expressions/InspectorInterruption.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/syntax/tests/LexemeRecorder.h"
#include "relevance/engine/syntax/tests/ParseText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The failures that bad relevance text may cause.
bool IsFailureOfBadText(const std::string& failure) {
    static const char* const failures[] = {
        "ParsingFailure",        "WordTooLong",
        "PhraseTooLong",         "InvalidOperator",
        "StringConstantTooLong", "UnfinishedStringConstant",
        "StringEncodingError",   "IntegerConstantTooLarge",
        "UnexpectedCharacter",   "UnfinishedCommentError",
        "CharacterSetResult",
    };
    return std::find(std::begin(failures), std::end(failures), failure) != std::end(failures);
}

// The parse of `text` in chunks of `chunkSize` bytes, checked for soundness.
ParseOutcome CheckedParse(const std::string& text, std::size_t chunkSize) {
    const ParseOutcome outcome = ParseText(text, chunkSize);
    Require(outcome.faults == 0);
    if (outcome.failure.empty()) {
        Require(outcome.leftovers == 0 && !outcome.form.empty());
    } else {
        Require(IsFailureOfBadText(outcome.failure));
    }
    return outcome;
}

// The lexer's reports and their ranges; the character-set error of an escape run ends them.
LexemeRecorder LexInPieces(const std::string& text, std::size_t chunkSize) {
    LexemeRecorder recorder;
    GuardLexer lexer(recorder);
    try {
        LexInChunks(lexer, text, chunkSize);
    } catch (const CharacterSetResult&) {
        recorder.reports.push_back("CharacterSetResult");
    }
    return recorder;
}

// The event with which the fuzzing context stops an evaluation.
class EvaluationTookTooLong : public InspectorInterruption {};

// A host context whose interrupter lets an evaluation check for interruption a fixed number of
// times and then stops it, so that no text can keep the fuzzer busy for long.
class BoundedContext : public InspectorContext, public InspectorInterrupter {
public:
    static constexpr std::uint32_t allowedChecks = 20000;

    void Rearm() { checks = 0; }
    bool TooSoon() const override { return ++checks < allowedChecks; }
    void ThrowInterruptingEvent() const override { throw EvaluationTookTooLong(); }

private:
    mutable std::uint32_t checks = 0;
};

// Failures that only a fault of the engine can cause, whatever the text.
bool IsInternalFault(const std::exception& e) {
    static const char* const faults[] = {
        "NoInspectorAllocator",       "NoEngineContext", "StaleTypeBinding", "ExpressionNotBound",
        "TypeRegistryLinkNotAllowed",
    };
    const std::string name = DemangledTypeName(typeid(e));
    return std::find(std::begin(faults), std::end(faults), name) != std::end(faults);
}

// Only the system's own exceptions may leave binding and evaluation.
void RequireSoundFailure(const std::exception& e) {
    Require(dynamic_cast<const DebuggableException*>(&e) != nullptr);
    Require(!IsInternalFault(e));
}

struct DeleteExpression {
    void operator()(InspectorExpression* expression) const {
        Delete_Inspector_Expression(expression);
    }
};
using ExpressionPtr = std::unique_ptr<InspectorExpression, DeleteExpression>;

constexpr int maximumValues = 64;

// The number of values of one evaluation (their texts, when the result is a string, are read
// but not kept: the clock's inspectors answer anew each time), then the failure that ended it.
std::string Evaluate(InspectorExpression* expression, bool strings, BoundedContext& context) {
    context.Rearm();
    std::string answer;
    try {
        int count = 0;
        for (const void* value = First_Value_Of_Inspector_Expression(expression);
             value != nullptr && count < maximumValues;
             value = Next_Value_Of_Inspector_Expression(expression), ++count) {
            answer += "|";
            if (!strings) continue;
            const ConstData bytes = static_cast<const inspector_string*>(value)->Bytes();
            Require(bytes.IsEmpty() || bytes.begin() != nullptr);
        }
    } catch (const std::exception& e) {
        RequireSoundFailure(e);
        answer += "!";
        answer += DemangledTypeName(typeid(e));
    }
    return answer;
}

// Binds text that parsed, coerces its result to strings where it can and evaluates it twice.
void BindAndEvaluate(const std::string& text) {
    BoundedContext context;
    ExpressionPtr expression(Create_New_Inspector_Expression(&context));
    try {
        Add_Text_To_Inspector_Expression(
            expression.get(),
            UStringRef<UTF8>(reinterpret_cast<const std::uint8_t*>(text.data()),
                             reinterpret_cast<const std::uint8_t*>(text.data()) + text.size()));
        End_Text_Of_Inspector_Expression(expression.get());
    } catch (const std::exception& e) {
        RequireSoundFailure(e);
        return;
    }
    bool strings = false;
    try {
        const char* stringType[] = {"string"};
        if (expression->RootExpression().Type()->IsTuple()) {
            Coerce_Inspector_Tuple_Expression(expression.get(), stringType, 1, "string", "string");
        } else {
            Coerce_Inspector_Expression(expression.get(), "string", "string");
            strings = true;
        }
    } catch (const std::exception& e) {
        RequireSoundFailure(e);
    }
    const std::string first = Evaluate(expression.get(), strings, context);
    const std::string second = Evaluate(expression.get(), strings, context);
    Require(first == second);
}

// The parenthesised form of a chain costs time in the square of its length, so longer texts
// (saved inputs of long chains and deep nesting, and the longest the fuzzer makes with its
// -max_len of 16384) go to binding and evaluation without it.
constexpr std::size_t longestFormChecked = 8192;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const LexemeRecorder whole = LexInPieces(text, 0);
    const LexemeRecorder bytes = LexInPieces(text, 1);
    Require(whole.reports == bytes.reports && whole.ranges == bytes.ranges);

    if (size > longestFormChecked) {
        BindAndEvaluate(text);
        return 0;
    }
    const ParseOutcome parsed = CheckedParse(text, 0);
    Require(CheckedParse(text, 1) == parsed);
    Require(CheckedParse(text, 5) == parsed);

    if (parsed.failure.empty()) BindAndEvaluate(text);
    return 0;
}
