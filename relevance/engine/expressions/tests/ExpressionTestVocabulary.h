// A small vocabulary for the expression tests, registered through the real registration
// templates into a private engine context that is installed as the thread's current one: the
// world, boolean and integer types, the string type, and a few properties. Its key member is
// the counting inspector "numbers" (1, 2, ... up to a limit), which records how many values were
// pulled from it, so that tests can show that evaluation is lazy.
//
// ExpressionTestVocabulary::Evaluate binds a tree and reads every value as a caller of the
// engine would: with an inspector allocator and a counting interrupter installed.
#pragma once

#include "relevance/engine/expressions/Expression.h"
#include "relevance/engine/expressions/ExpressionHolder.h"
#include "relevance/engine/expressions/InspectorInterruption.h"
#include "relevance/engine/expressions/TentativeValue.h"
#include "relevance/engine/expressions/WorldValue.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/Registration.h"
#include "relevance/engine/registry/RegistrationBlocks.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/engine/testing/StandInTypes.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// An inspector failure that is not NoSuchObject.
class TestInspectorFailure : public DebuggableException {};

// The host's interruption event in these tests.
class TestInterruption : public InspectorInterruption {};

// A host context that counts interruption checks; it throws TestInterruption at the check
// numbered `throwAt` (0: never).
class CountingInterrupter : public InspectorContext, public InspectorInterrupter {
public:
    bool TooSoon() const override { return false; }
    void ThrowInterruptingEvent() const override {
        ++checks;
        if (checks == throwAt) throw TestInterruption();
    }

    mutable int checks = 0;
    int throwAt = 0;
};

// The counting inspector: "number" / "numbers" of the world, the integers 1 to `limit`.
struct CountingNumbers {
    static inline std::int64_t limit = 3;
    static inline std::int64_t pulled = 0;
    // The value whose pull throws TestInspectorFailure (0: none).
    static inline std::int64_t failAt = 0;
    // Where the last value's scratch memory (taken from the evaluation's arena) lay.
    static inline const void* lastScratch = nullptr;

    std::int64_t at = 0;

    TestInteger First() {
        at = 0;
        return Next();
    }
    TestInteger Next() {
        if (at == limit) throw NoSuchObject();
        ++pulled;
        ++at;
        if (at == failAt) throw TestInspectorFailure();
        lastScratch = Allocate_Inspector_Memory(64);
        return TestInteger{at};
    }
};

namespace expressiontest {

// How often the getters below were called, and the last index a numbered one saw.
inline int getterCalls = 0;
inline std::uint64_t lastNumber = 0;

// "greater than <n> of <integer>".
inline TestBoolean GreaterThan(const TestInteger& bound, Of, const TestInteger& value) {
    return TestBoolean{static_cast<std::uint8_t>(value.value > bound.value ? 1 : 0)};
}
// "double of <integer>".
inline TestInteger Double(Of, const TestInteger& value) {
    return TestInteger{value.value * 2};
}
// "odd of <integer>": no value for an even integer.
inline bool Odd(InspectorResult<TestInteger> result, Of, const TestInteger& value) {
    if (value.value % 2 == 0) return false;
    result.Construct(value);
    return true;
}
// "brittle of <integer>": fails for 2.
inline TestBoolean Brittle(Of, const TestInteger& value) {
    if (value.value == 2) throw TestInspectorFailure();
    return TestBoolean{1};
}
// "missing" of the world: never a value.
inline TestInteger Missing() {
    throw NoSuchObject();
}
// "seven" of the world.
inline TestInteger Seven() {
    return TestInteger{7};
}
// "truth" and "falsehood" of the world.
inline TestBoolean Truth() {
    return TestBoolean{1};
}
inline TestBoolean Falsehood() {
    return TestBoolean{0};
}
// "greeting" of the world: a string, whose type has no fingerprint function.
inline inspector_string Greeting() {
    return AsInspectorString(ConstData("hello"));
}
// "item <n> of <integer>": counts its calls and records the index.
inline TestInteger Item(std::uint64_t number, const TestInteger& value) {
    ++getterCalls;
    lastNumber = number;
    return TestInteger{static_cast<std::int64_t>(number) * 100 + value.value};
}

// "framed" / "frameds" of an integer: an aggregate whose initial getter gives -1, whose
// relative getter gives ten times each object value, and whose final getter gives 99. The
// getters log their calls.
inline std::vector<std::string> framedCalls;

inline bool FramedInitial(void* result, const void*, const void*, void*, const void*) {
    framedCalls.push_back("initial");
    ::new (result) TestInteger{-1};
    return true;
}
inline bool FramedRelative(void* result, const void*, const void* object, void*, const void*) {
    framedCalls.push_back("relative");
    ::new (result) TestInteger{static_cast<const TestInteger*>(object)->value * 10};
    return true;
}
inline bool FramedFinal(void* result, const void*, const void*, void*, const void*) {
    framedCalls.push_back("final");
    ::new (result) TestInteger{99};
    return true;
}

class FramedAggregate {
public:
    FramedAggregate() {
        Register_Aggregate_Property(&block, PropertyRegistrationBlock::size, "framed", "frameds",
                                    "", "integer", "integer", 1, nullptr, nullptr, &FramedInitial,
                                    nullptr, &FramedRelative, nullptr, &FramedFinal, nullptr,
                                    nullptr, DependsOnlyOnParameters);
    }
    ~FramedAggregate() { Unregister_Property(&block); }
    FramedAggregate(const FramedAggregate&) = delete;
    FramedAggregate& operator=(const FramedAggregate&) = delete;

private:
    PropertyRegistrationBlock block;
};

} // namespace expressiontest

class ExpressionTestVocabulary {
public:
    ExpressionTestVocabulary()
        : context(std::make_unique<EngineContext>()), installed(context.get()) {
        CountingNumbers::limit = 3;
        CountingNumbers::pulled = 0;
        CountingNumbers::failAt = 0;
        CountingNumbers::lastScratch = nullptr;
        expressiontest::getterCalls = 0;
        expressiontest::lastNumber = 0;
        expressiontest::framedCalls.clear();
    }

    TypeRegistry& Registry() { return context->GetTypeRegistry(); }
    StackAllocatorBase& Arena() { return holder.Arena(); }

    // Places a node in the holder's arena.
    template <class T, class... Arguments>
    T& Make(Arguments&&... arguments) {
        return holder.Create<T>(std::forward<Arguments>(arguments)...);
    }

    // Binds `root` as the root of an expression (no referent).
    void Bind(Expression& root) {
        InspectorAllocatorProvider provider(holder.Arena());
        root.Bind(nullptr, holder.Arena());
    }

    // One evaluation of a bound integer expression: its values until the end, or the error.
    struct Result {
        Expression::Error error = Expression::noError;
        std::vector<std::int64_t> values;
    };
    Result Evaluate(Expression& root) {
        InspectorContextMaintainer host(&interrupter);
        InspectorAllocatorProvider provider(holder.Arena());
        Result result;
        TentativeValue value(root, false);
        result.error = value.GetFirst();
        while (result.error == Expression::noError && value.HasValue()) {
            result.values.push_back(static_cast<const TestInteger*>(value.Value())->value);
            result.error = value.GetNext();
        }
        return result;
    }

    CountingInterrupter interrupter;

private:
    std::unique_ptr<EngineContext> context;
    EngineContextMaintainer installed;

public:
    Type<world, FingerprintingChoice::notFingerprinted> worldType;
    Type<TestBoolean, FingerprintingChoice::fingerprinted> booleanType;
    Type<TestInteger, FingerprintingChoice::fingerprinted> integerType;
    Type<inspector_string, FingerprintingChoice::notFingerprinted> stringType;

    IteratedPropertyOfWorld<CountingNumbers, TestInteger> numbers{
        "number", "numbers", &CountingNumbers::First, &CountingNumbers::Next,
        DependsOnlyOnParameters};
    PropertyByIndexOfObject<TestBoolean, TestInteger, TestInteger> greaterThan{
        "greater than", "greater thans", &expressiontest::GreaterThan, DependsOnlyOnParameters};
    PropertyOfObject<TestInteger, TestInteger> doubled{"double", "doubles", &expressiontest::Double,
                                                       DependsOnlyOnParameters};
    Prop odd{"odd", "odds", &expressiontest::Odd, DependsOnlyOnParameters};
    PropertyOfObject<TestBoolean, TestInteger> brittle{"brittle", "brittles",
                                                       &expressiontest::Brittle};
    GlobalProperty<TestInteger> missing{"missing", "missings", &expressiontest::Missing,
                                        DependsOnlyOnParameters};
    GlobalProperty<TestInteger> absent{"absent", "absents", &expressiontest::Missing};
    GlobalProperty<TestInteger> seven{"seven", "sevens", &expressiontest::Seven,
                                      DependsOnlyOnParameters};
    GlobalProperty<TestBoolean> truth{"truth", "truths", &expressiontest::Truth,
                                      DependsOnlyOnParameters};
    GlobalProperty<TestBoolean> falsehood{"falsehood", "falsehoods", &expressiontest::Falsehood,
                                          DependsOnlyOnParameters};
    GlobalProperty<inspector_string> greeting{"greeting", "greetings", &expressiontest::Greeting};
    IteratedPropertyOfWorld<CountingNumbers, TestInteger> rawNumbers{
        "raw number", "raw numbers", &CountingNumbers::First, &CountingNumbers::Next};
    expressiontest::FramedAggregate framed;
    NumberedProperty<TestInteger, TestInteger> item{"item", "items", &expressiontest::Item,
                                                    DependsOnlyOnParameters};

private:
    // Declared last, so destroyed first: nodes hold values and states of the registered types.
    ExpressionHolder holder;
};
