// Collections: the left side's values, then the right side's, each side read with the singular
// rule of its own plurality.
#include "relevance/engine/expressions/CollectionExpression.h"

#include "relevance/engine/expressions/OperandSteps.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"

namespace {

// The separating constant added before the right side (";").
constexpr unsigned char rightSideSeparator = 59;

} // namespace

Expression::Error CollectionExpression::First(const FingerprintRecording& recording) {
    ClearValue();
    TentativeValue leftValue(*left);
    const Error error = leftValue.GetFirst(recording);
    if (error != noError) return error;
    if (!leftValue.HasValue()) return RightFirst(recording);
    leftValue.Release();
    PassValue(leftValue.Value());
    return noError;
}

Expression::Error CollectionExpression::RightFirst(const FingerprintRecording& recording) {
    if (recording.Active()) recording.fingerprinter->AccumulateConstant(rightSideSeparator);
    TentativeValue rightValue(*right);
    const Error error = rightValue.GetFirst(recording);
    if (error != noError || !rightValue.HasValue()) return error;
    rightValue.Release();
    PassValue(rightValue.Value());
    return noError;
}

Expression::Error CollectionExpression::Next(const FingerprintRecording& recording) {
    ClearValue();
    Expression& side = HeldSide(*left, *right);
    if (!side.HasValue()) return noError;
    TentativeValue value(side);
    const Error error = value.GetNext(recording);
    if (error != noError) return error;
    if (!value.HasValue()) return &side == left ? RightFirst(recording) : noError;
    value.Release();
    PassValue(value.Value());
    return noError;
}

Expression::Error CollectionExpression::StopSides(const FingerprintRecording& recording) {
    ClearValue();
    return StopHeldOperand(HeldSide(*left, *right), recording);
}

Expression::Error CollectionExpression::GetFirst() {
    return First(FingerprintRecording{});
}

Expression::Error CollectionExpression::GetNext() {
    return Next(FingerprintRecording{});
}

Expression::Error CollectionExpression::Stop() {
    return StopSides(FingerprintRecording{});
}

Expression::Error CollectionExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                                EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    return First(FingerprintRecording{&fingerprint, &path});
}

Expression::Error CollectionExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                               EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetNextWithFingerprint(fingerprint, path);
    return Next(FingerprintRecording{&fingerprint, &path});
}

Expression::Error CollectionExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                            EvaluationPathWriter& path) {
    if (!byParts) return Stop();
    return StopSides(FingerprintRecording{&fingerprint, &path});
}

bool CollectionExpression::DependencyOnItKnown() const {
    return left->DependencyOnItKnown() && right->DependencyOnItKnown();
}

void CollectionExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    left->AddDependencyOnIt(fingerprint);
    right->AddDependencyOnIt(fingerprint);
}

bool CollectionExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

Expression::Error CollectionExpression::Fingerprint(Fingerprinter& fingerprint,
                                                    EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    const Error error = left->Fingerprint(fingerprint, path);
    if (error != noError) return error;
    fingerprint.AccumulateConstant(rightSideSeparator);
    return right->Fingerprint(fingerprint, path);
}

void CollectionExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    left->Bind(referentForIt, arena);
    right->Bind(referentForIt, arena);
    SetResultType(CommonTypeOfSides(*left, *right), true);
    byParts = left->Fingerprintable() && right->Fingerprintable();
}

bool CollectionExpression::StateIsValid() const {
    return left->StateIsValid() && right->StateIsValid() &&
           !(left->HasValue() && right->HasValue()) &&
           HasValue() == (left->HasValue() || right->HasValue());
}

void CollectionExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*left);
    visitor.Visit(*right);
}

std::vector<const Expression*> CollectionExpression::GetLeaf() const {
    return {left, right};
}
