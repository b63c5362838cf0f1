// Binary operators: read the left operand's one value, then the right one's, and apply the
// accessor. Both operands stay open while the result is current; they are stopped right first.
// A chain of operators ("1 + 2 + 3") is walked in a loop over its nodes (OperandChain.h).
#include "relevance/engine/expressions/BinaryOperatorExpression.h"

#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/expressions/OperandChain.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/BinaryAccessor.h"
#include "relevance/engine/registry/GuardType.h"

namespace {

// The separating constant added between the operands ("+").
constexpr unsigned char operandSeparator = 43;

using Chain = OperandChain<BinaryOperatorExpression>;

} // namespace

BinaryOperatorExpression* BinaryOperatorExpression::Link(bool byPartsOnly) const {
    if (leftChain == nullptr || (byPartsOnly && !leftChain->byParts)) return nullptr;
    return leftChain;
}

void BinaryOperatorExpression::Open(const FingerprintRecording& recording) {
    ClearValue();
    if (recording.Active()) accessor->fingerprint(*recording.fingerprinter);
}

Expression::Error BinaryOperatorExpression::Finish(const FingerprintRecording& recording) {
    // The left operand holds its value; both are released by an error or an exception.
    TentativeValue leftValue(*left);
    TentativeValue rightValue(*right);
    if (recording.Active()) recording.fingerprinter->AccumulateConstant(operandSeparator);
    const Error error = rightValue.GetFirst(recording);
    if (error != noError) return error;
    if (!accessor->Get(Storage(), leftValue.Value(), rightValue.Value()))
        return StopHeldPair(*left, *right, recording);
    HoldStorage();
    leftValue.Release();
    rightValue.Release();
    return noError;
}

Expression::Error BinaryOperatorExpression::StopOwn(const FingerprintRecording& recording) {
    ClearValue();
    return StopHeldOperand(*right, recording);
}

Expression::Error BinaryOperatorExpression::GetFirst() {
    return Chain::GetFirst(*this, FingerprintRecording{});
}

Expression::Error BinaryOperatorExpression::GetNext() {
    return Stop();
}

Expression::Error BinaryOperatorExpression::Stop() {
    return Chain::Stop(*this, FingerprintRecording{});
}

Expression::Error BinaryOperatorExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                                    EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    return Chain::GetFirst(*this, FingerprintRecording{&fingerprint, &path});
}

Expression::Error BinaryOperatorExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                                   EvaluationPathWriter& path) {
    return StopWithFingerprint(fingerprint, path);
}

Expression::Error BinaryOperatorExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                                EvaluationPathWriter& path) {
    if (!byParts) return Stop();
    return Chain::Stop(*this, FingerprintRecording{&fingerprint, &path});
}

bool BinaryOperatorExpression::OwnDependencyKnown() const {
    return accessor != nullptr && accessor->fingerprint != nullptr && right->DependencyOnItKnown();
}

bool BinaryOperatorExpression::DependencyOnItKnown() const {
    return Chain::DependencyOnItKnown(*this);
}

void BinaryOperatorExpression::AddOwnDependency(Fingerprinter& fingerprint) const {
    if (accessor != nullptr && accessor->fingerprint != nullptr) accessor->fingerprint(fingerprint);
}

void BinaryOperatorExpression::AddLaterDependency(Fingerprinter& fingerprint) const {
    right->AddDependencyOnIt(fingerprint);
}

void BinaryOperatorExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    Chain::AddDependencyOnIt(*this, fingerprint);
}

bool BinaryOperatorExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

void BinaryOperatorExpression::FingerprintOwn(Fingerprinter& fingerprint) {
    accessor->fingerprint(fingerprint);
}

Expression::Error BinaryOperatorExpression::FingerprintLater(Fingerprinter& fingerprint,
                                                             EvaluationPathReader& path) {
    fingerprint.AccumulateConstant(operandSeparator);
    return right->Fingerprint(fingerprint, path);
}

Expression::Error BinaryOperatorExpression::Fingerprint(Fingerprinter& fingerprint,
                                                        EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    return Chain::Fingerprint(*this, fingerprint, path);
}

void BinaryOperatorExpression::BindOver(const Expression* referentForIt,
                                        StackAllocatorBase& arena) {
    if (left->IsPlural()) throw SingularExpressionRequired();
    right->Bind(referentForIt, arena);
    if (right->IsPlural()) throw SingularExpressionRequired();
    accessor = &left->Type()->BinaryOperator(id, *right->Type());
    BindResult(*accessor->resultType, false, arena);
    byParts =
        accessor->fingerprint != nullptr && left->Fingerprintable() && right->Fingerprintable();
}

void BinaryOperatorExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    Chain::Bind(*this, referentForIt, arena);
}

bool BinaryOperatorExpression::OwnStateIsValid() const {
    return right->StateIsValid() && HasValue() == left->HasValue() &&
           HasValue() == right->HasValue();
}

bool BinaryOperatorExpression::StateIsValid() const {
    return Chain::StateIsValid(*this);
}

void BinaryOperatorExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*left);
    visitor.Visit(*right);
}

std::vector<const Expression*> BinaryOperatorExpression::GetLeaf() const {
    return {left, right};
}
