// The operations that unary operators and logical not share: apply the accessor to the one value
// of a singular operand, keeping the operand open while the result is current. A run of unary
// nodes is walked in a loop over its nodes (OperandChain.h).
#include "relevance/engine/expressions/UnaryExpression.h"

#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/expressions/OperandChain.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/UnaryAccessor.h"

namespace {

using Chain = OperandChain<UnaryExpression>;

} // namespace

UnaryExpression* UnaryExpression::Link(bool byPartsOnly) const {
    if (operandChain == nullptr || (byPartsOnly && !operandChain->byParts)) return nullptr;
    return operandChain;
}

void UnaryExpression::Open(const FingerprintRecording& recording) {
    if (recording.Active()) accessor->fingerprint(*recording.fingerprinter);
    ClearValue();
}

Expression::Error UnaryExpression::Finish(const FingerprintRecording& recording) {
    // The operand holds its value; it is released by an error or an exception.
    TentativeValue value(*operand);
    if (!accessor->Get(Storage(), value.Value())) return value.Stop(recording);
    HoldStorage();
    value.Release();
    return noError;
}

Expression::Error UnaryExpression::StopOwn(const FingerprintRecording&) {
    ClearValue();
    return noError;
}

Expression::Error UnaryExpression::GetFirst() {
    return Chain::GetFirst(*this, FingerprintRecording{});
}

Expression::Error UnaryExpression::GetNext() {
    return Stop();
}

Expression::Error UnaryExpression::Stop() {
    return Chain::Stop(*this, FingerprintRecording{});
}

Expression::Error UnaryExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                           EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    return Chain::GetFirst(*this, FingerprintRecording{&fingerprint, &path});
}

Expression::Error UnaryExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                          EvaluationPathWriter& path) {
    return StopWithFingerprint(fingerprint, path);
}

Expression::Error UnaryExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                       EvaluationPathWriter& path) {
    if (!byParts) return Expression::StopWithFingerprint(fingerprint, path);
    return Chain::Stop(*this, FingerprintRecording{&fingerprint, &path});
}

bool UnaryExpression::OwnDependencyKnown() const {
    return accessor != nullptr && accessor->fingerprint != nullptr;
}

bool UnaryExpression::DependencyOnItKnown() const {
    return Chain::DependencyOnItKnown(*this);
}

void UnaryExpression::AddOwnDependency(Fingerprinter& fingerprint) const {
    if (accessor != nullptr && accessor->fingerprint != nullptr) accessor->fingerprint(fingerprint);
}

void UnaryExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    Chain::AddDependencyOnIt(*this, fingerprint);
}

bool UnaryExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

void UnaryExpression::FingerprintOwn(Fingerprinter& fingerprint) {
    accessor->fingerprint(fingerprint);
}

Expression::Error UnaryExpression::Fingerprint(Fingerprinter& fingerprint,
                                               EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    return Chain::Fingerprint(*this, fingerprint, path);
}

void UnaryExpression::BindOver(const Expression*, StackAllocatorBase& arena) {
    if (operand->IsPlural()) throw SingularExpressionRequired();
    accessor = &LookupAccessor();
    BindResult(*accessor->resultType, false, arena);
    byParts = accessor->fingerprint != nullptr && operand->Fingerprintable();
}

void UnaryExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    Chain::Bind(*this, referentForIt, arena);
}

bool UnaryExpression::StateIsValid() const {
    return Chain::StateIsValid(*this);
}

void UnaryExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*operand);
}

std::vector<const Expression*> UnaryExpression::GetLeaf() const {
    return {operand};
}
