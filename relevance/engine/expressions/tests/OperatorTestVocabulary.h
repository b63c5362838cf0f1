// Operators, relations and casts of the expression test vocabulary's integers, registered for as
// long as an OperatorTestVocabulary lives (declare it after the ExpressionTestVocabulary), and
// helpers that build and evaluate trees of any value type.
#pragma once

#include "relevance/engine/expressions/LiteralExpressions.h"
#include "relevance/engine/expressions/PropertyExpression.h"
#include "relevance/engine/expressions/tests/ExpressionTestVocabulary.h"
#include "relevance/engine/fingerprint/EvaluationPathReader.h"
#include "relevance/engine/fingerprint/EvaluationPathWriter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace operatortest {

inline bool Less(const TestInteger& a, const TestInteger& b) {
    return a.value < b.value;
}
inline bool Equal(const TestInteger& a, const TestInteger& b) {
    return a.value == b.value;
}
// Wraps instead of overflowing (the tests never get near the limits).
inline TestInteger Plus(const TestInteger& a, const TestInteger& b) {
    return TestInteger{static_cast<std::int64_t>(static_cast<std::uint64_t>(a.value) +
                                                 static_cast<std::uint64_t>(b.value))};
}
// No value for a zero divisor; fails for a divisor of -1.
inline TestInteger Divide(const TestInteger& a, const TestInteger& b) {
    if (b.value == 0) throw NoSuchObject();
    if (b.value == -1) throw TestInspectorFailure();
    return TestInteger{a.value / b.value};
}
inline TestInteger Negate(const TestInteger& a) {
    return TestInteger{static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(a.value))};
}
inline inspector_string AsString(const TestInteger& a) {
    const std::string text = std::to_string(a.value);
    return AsInspectorString(ConstData(text.data(), text.size()));
}
// "as half": no value for odd integers.
inline TestInteger Half(const TestInteger& a) {
    if (a.value % 2 != 0) throw NoSuchObject();
    return TestInteger{a.value / 2};
}

} // namespace operatortest

class OperatorTestVocabulary {
public:
    RelationLess<TestInteger, TestInteger> less{DependsOnlyOnParameters, &operatortest::Less};
    RelationEqual<TestInteger, TestInteger> equal{DependsOnlyOnParameters, &operatortest::Equal};
    OperatorPlus<TestInteger, TestInteger, TestInteger> plus{DependsOnlyOnParameters,
                                                             &operatortest::Plus};
    OperatorDivide<TestInteger, TestInteger, TestInteger> divide{DependsOnlyOnParameters,
                                                                 &operatortest::Divide};
    UnaryOperatorMinus<TestInteger, TestInteger> minus{DependsOnlyOnParameters,
                                                       &operatortest::Negate};
    Cast<TestInteger, inspector_string> asString{"string", &operatortest::AsString,
                                                 DependsOnlyOnParameters};
    // No fingerprint function: results over it are fingerprinted by value.
    Cast<TestInteger, TestInteger> asHalf{"half", &operatortest::Half};
};

// A global property of the vocabulary: "phrase" of the world.
inline PropertyExpression& Global(ExpressionTestVocabulary& v, const char* phrase) {
    return v.Make<PropertyExpression>(ConstData(ConstCString(phrase)), nullptr,
                                      &v.Make<WorldExpression>());
}

inline IntegerExpression& Number(ExpressionTestVocabulary& v, std::int64_t value) {
    return v.Make<IntegerExpression>(value);
}

// Whether an evaluation of integers (ExpressionTestVocabulary::Evaluate) gave `values` and
// ended with `error`.
inline bool Same(const ExpressionTestVocabulary::Result& result, std::vector<std::int64_t> values,
                 Expression::Error error) {
    return result.values == values && result.error == error;
}

// One evaluation of a bound tree as a caller runs it (the vocabulary's interrupter and the arena
// installed): each value read by `read`, then the error that ended the stream.
template <class T>
struct Values {
    std::vector<T> values;
    Expression::Error error = Expression::noError;
};

template <class T>
bool operator==(const Values<T>& a, const Values<T>& b) {
    return a.values == b.values && a.error == b.error;
}

template <class T, class Read>
Values<T> EvaluateWith(ExpressionTestVocabulary& v, Expression& root, Read read) {
    InspectorContextMaintainer host(&v.interrupter);
    InspectorAllocatorProvider provider(v.Arena());
    Values<T> result;
    TentativeValue value(root, false);
    result.error = value.GetFirst();
    while (result.error == Expression::noError && value.HasValue()) {
        result.values.push_back(read(value.Value()));
        result.error = value.GetNext();
    }
    return result;
}

inline Values<bool> Booleans(ExpressionTestVocabulary& v, Expression& root) {
    return EvaluateWith<bool>(
        v, root, [](const void* value) { return *static_cast<const std::uint8_t*>(value) != 0; });
}

inline Values<std::string> Strings(ExpressionTestVocabulary& v, Expression& root) {
    return EvaluateWith<std::string>(v, root, [](const void* value) {
        const ConstData bytes = static_cast<const inspector_string*>(value)->Bytes();
        return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
    });
}

// The fingerprint of one fingerprinted evaluation of `root` and its recorded path.
struct Recorded {
    Fingerprinter fingerprint;
    std::uint32_t path = 0;
    Expression::Error error = Expression::noError;
};

inline Recorded Record(ExpressionTestVocabulary& v, Expression& root) {
    InspectorContextMaintainer host(&v.interrupter);
    InspectorAllocatorProvider provider(v.Arena());
    Recorded recorded;
    EvaluationPathWriter writer(recorded.path);
    writer.Write(true);
    recorded.error = root.GetFirstWithFingerprint(recorded.fingerprint, writer);
    while (recorded.error == Expression::noError && root.HasValue())
        recorded.error = root.GetNextWithFingerprint(recorded.fingerprint, writer);
    return recorded;
}

inline Fingerprinter Replay(ExpressionTestVocabulary& v, Expression& root, std::uint32_t path) {
    InspectorContextMaintainer host(&v.interrupter);
    InspectorAllocatorProvider provider(v.Arena());
    Fingerprinter fingerprint;
    EvaluationPathReader reader(path);
    reader.Read(); // the marker
    EXPECT_EQ(root.Fingerprint(fingerprint, reader), Expression::noError);
    return fingerprint;
}

// Records a fingerprinted evaluation of the bound `root`, replays it, and expects the replay to
// reproduce the recorded sum and bits. Returns the recording.
inline Recorded ExpectReplayMatches(ExpressionTestVocabulary& v, Expression& root) {
    const Recorded recorded = Record(v, root);
    EXPECT_EQ(recorded.error, Expression::noError);
    const Fingerprinter replayed = Replay(v, root, recorded.path);
    EXPECT_EQ(replayed.Sum(), recorded.fingerprint.Sum()) << root.GetExpressionName();
    EXPECT_EQ(replayed.Bits(), recorded.fingerprint.Bits()) << root.GetExpressionName();
    return recorded;
}

template <class A, class B>
std::ostream& operator<<(std::ostream& out, const Values<std::pair<A, B>>& v) {
    for (const auto& p : v.values)
        out << "(" << p.first << "," << p.second << ")";
    return out << " error " << v.error;
}
