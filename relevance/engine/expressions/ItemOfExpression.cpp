// Tuple items: binding reads the literal index and finds the member type; evaluation passes the
// tuple's values on as the addresses of their member.
#include "relevance/engine/expressions/ItemOfExpression.h"

#include "relevance/engine/expressions/LiteralExpressions.h"
#include "relevance/engine/expressions/OperandSteps.h"
#include "relevance/engine/expressions/TupleErrors.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/TupleNode.h"

#include <limits>

namespace {

// The value of a bound numeral literal, read by evaluating it.
std::int64_t LiteralValue(IntegerExpression& literal) {
    Expression::ThrowError(literal.GetFirst());
    const std::int64_t value = *static_cast<const std::int64_t*>(literal.Value());
    static_cast<void>(literal.Stop());
    return value;
}

// The type of member `member` of `type`: the first member type after following the rest type
// `member` times; null when the type has fewer members or is no tuple.
const GuardType* MemberType(const GuardType* type, std::uint32_t member) {
    for (std::uint32_t i = 0; i < member && type != nullptr; ++i)
        type = type->RestType();
    return type != nullptr ? type->FirstMemberType() : nullptr;
}

} // namespace

void ItemOfExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    index->Bind(referentForIt, arena);
    tuple->Bind(referentForIt, arena);
    auto* literal = dynamic_cast<IntegerExpression*>(index);
    if (literal == nullptr) throw TupleIndexNotAnIntegerLiteral();
    const std::int64_t value = LiteralValue(*literal);
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        throw TupleIndexOutOfRange(value);
    member = static_cast<std::uint32_t>(value);
    const GuardType* type = MemberType(tuple->Type(), member);
    if (type == nullptr) throw TupleIndexOutOfRange(value);
    SetResultType(*type, items);
    fingerprintable = tuple->Fingerprintable();
}

Expression::Error ItemOfExpression::Select(Error error) {
    if (error != noError || !tuple->HasValue()) return error;
    PassValue(TupleItem(member, static_cast<const TupleNode*>(tuple->Value())));
    return noError;
}

Expression::Error ItemOfExpression::First(const FingerprintRecording& recording) {
    ClearValue();
    TentativeValue value(*tuple);
    const Error error = Select(value.GetFirst(recording));
    if (error == noError) value.Release();
    return error;
}

Expression::Error ItemOfExpression::Next(const FingerprintRecording& recording) {
    ClearValue();
    if (!tuple->HasValue()) return noError;
    TentativeValue value(*tuple);
    const Error error = Select(value.GetNext(recording));
    if (error == noError) value.Release();
    return error;
}

Expression::Error ItemOfExpression::StopTuple(const FingerprintRecording& recording) {
    ClearValue();
    return StopHeldOperand(*tuple, recording);
}

Expression::Error ItemOfExpression::GetFirst() {
    return First(FingerprintRecording{});
}

Expression::Error ItemOfExpression::GetNext() {
    return Next(FingerprintRecording{});
}

Expression::Error ItemOfExpression::Stop() {
    return StopTuple(FingerprintRecording{});
}

Expression::Error ItemOfExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                            EvaluationPathWriter& path) {
    if (!fingerprintable) return Expression::GetFirstWithFingerprint(fingerprint, path);
    return First(FingerprintRecording{&fingerprint, &path});
}

Expression::Error ItemOfExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                           EvaluationPathWriter& path) {
    if (!fingerprintable) return Expression::GetNextWithFingerprint(fingerprint, path);
    return Next(FingerprintRecording{&fingerprint, &path});
}

Expression::Error ItemOfExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                        EvaluationPathWriter& path) {
    if (!fingerprintable) return Stop();
    return StopTuple(FingerprintRecording{&fingerprint, &path});
}

bool ItemOfExpression::DependencyOnItKnown() const {
    return tuple->DependencyOnItKnown();
}

void ItemOfExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    tuple->AddDependencyOnIt(fingerprint);
}

bool ItemOfExpression::Fingerprintable() const {
    return fingerprintable || Expression::Fingerprintable();
}

Expression::Error ItemOfExpression::Fingerprint(Fingerprinter& fingerprint,
                                                EvaluationPathReader& path) {
    if (!fingerprintable) return Expression::Fingerprint(fingerprint, path);
    return tuple->Fingerprint(fingerprint, path);
}

bool ItemOfExpression::StateIsValid() const {
    return tuple->StateIsValid() && HasValue() == tuple->HasValue();
}

void ItemOfExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*index);
    visitor.Visit(*tuple);
}

std::vector<const Expression*> ItemOfExpression::GetLeaf() const {
    return {index, tuple};
}
