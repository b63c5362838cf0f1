// Binary operators: read the left operand's one value, then the right one's, and apply the
// accessor. Both operands stay open while the result is current; they are stopped right first.
#include "relevance/engine/expressions/BinaryOperatorExpression.h"

#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/expressions/OperandSteps.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/BinaryAccessor.h"
#include "relevance/engine/registry/GuardType.h"

namespace {

// The separating constant added between the operands ("+").
constexpr unsigned char operandSeparator = 43;

} // namespace

Expression::Error BinaryOperatorExpression::Apply(const FingerprintRecording& recording) {
    ClearValue();
    if (recording.Active()) accessor->fingerprint(*recording.fingerprinter);
    // Both are declared before either is read, so that an exception releases both.
    TentativeValue leftValue(*left);
    TentativeValue rightValue(*right);
    Error error = leftValue.GetFirst(recording);
    if (error != noError) return error;
    if (recording.Active()) recording.fingerprinter->AccumulateConstant(operandSeparator);
    error = rightValue.GetFirst(recording);
    if (error != noError) return error;
    if (!accessor->Get(Storage(), leftValue.Value(), rightValue.Value()))
        return StopHeldPair(*left, *right, recording);
    HoldStorage();
    leftValue.Release();
    rightValue.Release();
    return noError;
}

Expression::Error BinaryOperatorExpression::GetFirst() {
    return Apply(FingerprintRecording{});
}

Expression::Error BinaryOperatorExpression::GetNext() {
    return Stop();
}

Expression::Error BinaryOperatorExpression::Stop() {
    ClearValue();
    return StopHeldPair(*left, *right);
}

Expression::Error BinaryOperatorExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                                    EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    return Apply(FingerprintRecording{&fingerprint, &path});
}

Expression::Error BinaryOperatorExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                                   EvaluationPathWriter& path) {
    return StopWithFingerprint(fingerprint, path);
}

Expression::Error BinaryOperatorExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                                EvaluationPathWriter& path) {
    if (!byParts) return Stop();
    ClearValue();
    return StopHeldPair(*left, *right, FingerprintRecording{&fingerprint, &path});
}

bool BinaryOperatorExpression::DependencyOnItKnown() const {
    return accessor != nullptr && accessor->fingerprint != nullptr && left->DependencyOnItKnown() &&
           right->DependencyOnItKnown();
}

void BinaryOperatorExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    if (accessor != nullptr && accessor->fingerprint != nullptr) accessor->fingerprint(fingerprint);
    left->AddDependencyOnIt(fingerprint);
    right->AddDependencyOnIt(fingerprint);
}

bool BinaryOperatorExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

Expression::Error BinaryOperatorExpression::Fingerprint(Fingerprinter& fingerprint,
                                                        EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    accessor->fingerprint(fingerprint);
    const Error error = left->Fingerprint(fingerprint, path);
    if (error != noError) return error;
    fingerprint.AccumulateConstant(operandSeparator);
    return right->Fingerprint(fingerprint, path);
}

void BinaryOperatorExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    left->Bind(referentForIt, arena);
    if (left->IsPlural()) throw SingularExpressionRequired();
    right->Bind(referentForIt, arena);
    if (right->IsPlural()) throw SingularExpressionRequired();
    accessor = &left->Type()->BinaryOperator(id, *right->Type());
    BindResult(*accessor->resultType, false, arena);
    byParts =
        accessor->fingerprint != nullptr && left->Fingerprintable() && right->Fingerprintable();
}

bool BinaryOperatorExpression::StateIsValid() const {
    return left->StateIsValid() && right->StateIsValid() && HasValue() == left->HasValue() &&
           HasValue() == right->HasValue();
}

void BinaryOperatorExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*left);
    visitor.Visit(*right);
}

std::vector<const Expression*> BinaryOperatorExpression::GetLeaf() const {
    return {left, right};
}
