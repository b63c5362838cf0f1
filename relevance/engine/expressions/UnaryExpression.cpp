// The operations that unary operators and logical not share: apply the accessor to the one value
// of a singular operand, keeping the operand open while the result is current.
#include "relevance/engine/expressions/UnaryExpression.h"

#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/expressions/OperandSteps.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/UnaryAccessor.h"

Expression::Error UnaryExpression::GetFirst() {
    ClearValue();
    TentativeValue value(*operand);
    const Error error = value.GetFirst();
    if (error != noError) return error;
    if (!accessor->Get(Storage(), value.Value())) return value.Stop();
    HoldStorage();
    value.Release();
    return noError;
}

Expression::Error UnaryExpression::GetNext() {
    return Stop();
}

Expression::Error UnaryExpression::Stop() {
    ClearValue();
    return StopHeldOperand(*operand);
}

Expression::Error UnaryExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                           EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    accessor->fingerprint(fingerprint);
    ClearValue();
    TentativeValue value(*operand);
    const Error error = value.GetFirst(fingerprint, path);
    if (error != noError) return error;
    if (!accessor->Get(Storage(), value.Value())) return value.Stop(fingerprint, path);
    HoldStorage();
    value.Release();
    return noError;
}

Expression::Error UnaryExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                          EvaluationPathWriter& path) {
    return StopWithFingerprint(fingerprint, path);
}

Expression::Error UnaryExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                       EvaluationPathWriter& path) {
    if (!byParts) return Expression::StopWithFingerprint(fingerprint, path);
    ClearValue();
    return StopHeldOperand(*operand, FingerprintRecording{&fingerprint, &path});
}

bool UnaryExpression::DependencyOnItKnown() const {
    return accessor != nullptr && accessor->fingerprint != nullptr &&
           operand->DependencyOnItKnown();
}

void UnaryExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    if (accessor != nullptr && accessor->fingerprint != nullptr) accessor->fingerprint(fingerprint);
    operand->AddDependencyOnIt(fingerprint);
}

bool UnaryExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

Expression::Error UnaryExpression::Fingerprint(Fingerprinter& fingerprint,
                                               EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    accessor->fingerprint(fingerprint);
    return operand->Fingerprint(fingerprint, path);
}

void UnaryExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    operand->Bind(referentForIt, arena);
    if (operand->IsPlural()) throw SingularExpressionRequired();
    accessor = &LookupAccessor();
    BindResult(*accessor->resultType, false, arena);
    byParts = accessor->fingerprint != nullptr && operand->Fingerprintable();
}

bool UnaryExpression::StateIsValid() const {
    return operand->StateIsValid() && HasValue() == operand->HasValue();
}

void UnaryExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*operand);
}

std::vector<const Expression*> UnaryExpression::GetLeaf() const {
    return {operand};
}
