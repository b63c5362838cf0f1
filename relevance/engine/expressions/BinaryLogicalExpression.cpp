// and / or: read the left operand's one boolean; when it is not the short-circuit value, read
// the right operand's. Either way the operands are stopped before the node yields its value, so
// the node holds no sub-evaluation while its value is current.
#include "relevance/engine/expressions/BinaryLogicalExpression.h"

#include "relevance/engine/expressions/TentativeValue.h"
#include "relevance/engine/expressions/WellKnownTypes.h"
#include "relevance/engine/fingerprint/EvaluationPathReader.h"
#include "relevance/engine/fingerprint/EvaluationPathWriter.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"

namespace {

// The separating constant added before the right operand (";").
constexpr unsigned char rightOperandSeparator = 59;

// Reads the one boolean of a singular operand and stops it (a second value is error 2).
Expression::Error ReadBoolean(Expression& operand, const FingerprintRecording& recording,
                              std::uint8_t& truth) {
    TentativeValue value(operand);
    const Expression::Error error = value.GetFirst(recording);
    if (error != Expression::noError) return error;
    truth = *static_cast<const std::uint8_t*>(value.Value()) != 0 ? 1 : 0;
    return value.Stop(recording);
}

// The value of `left op right`, reading the right operand only when the left one does not
// decide; writes that choice to the recording's path.
Expression::Error Decide(Expression& left, Expression& right, std::uint8_t shortCircuit,
                         const FingerprintRecording& recording, std::uint8_t& result) {
    Expression::Error error = ReadBoolean(left, recording, result);
    if (error != Expression::noError) return error;
    const bool evaluateRight = result != shortCircuit;
    if (recording.Active()) recording.path->Write(evaluateRight);
    if (!evaluateRight) return Expression::noError;
    if (recording.Active()) recording.fingerprinter->AccumulateConstant(rightOperandSeparator);
    return ReadBoolean(right, recording, result);
}

} // namespace

Expression::Error BinaryLogicalExpression::GetFirst() {
    ClearValue();
    const Error error = Decide(*left, *right, shortCircuit, FingerprintRecording{}, result);
    if (error == noError) PassValue(&result);
    return error;
}

Expression::Error BinaryLogicalExpression::GetNext() {
    ClearValue();
    return noError;
}

Expression::Error BinaryLogicalExpression::Stop() {
    ClearValue();
    return noError;
}

Expression::Error BinaryLogicalExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                                   EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    ClearValue();
    const Error error =
        Decide(*left, *right, shortCircuit, FingerprintRecording{&fingerprint, &path}, result);
    if (error == noError) PassValue(&result);
    return error;
}

Expression::Error BinaryLogicalExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                                  EvaluationPathWriter& path) {
    return StopWithFingerprint(fingerprint, path);
}

Expression::Error BinaryLogicalExpression::StopWithFingerprint(Fingerprinter&,
                                                               EvaluationPathWriter&) {
    ClearValue();
    return noError;
}

bool BinaryLogicalExpression::DependencyOnItKnown() const {
    return left->DependencyOnItKnown() && right->DependencyOnItKnown();
}

void BinaryLogicalExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    left->AddDependencyOnIt(fingerprint);
    right->AddDependencyOnIt(fingerprint);
}

bool BinaryLogicalExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

Expression::Error BinaryLogicalExpression::Fingerprint(Fingerprinter& fingerprint,
                                                       EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    const Error error = left->Fingerprint(fingerprint, path);
    if (error != noError) return error;
    if (!path.Read()) return noError;
    fingerprint.AccumulateConstant(rightOperandSeparator);
    return right->Fingerprint(fingerprint, path);
}

void BinaryLogicalExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    left->Bind(referentForIt, arena);
    left->RequireSingularBoolean();
    right->Bind(referentForIt, arena);
    right->RequireSingularBoolean();
    SetResultType(RegisteredBooleanType(), false);
    byParts = left->Fingerprintable() && right->Fingerprintable();
}

bool BinaryLogicalExpression::StateIsValid() const {
    return left->StateIsValid() && right->StateIsValid() && !left->HasValue() && !right->HasValue();
}

void BinaryLogicalExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*left);
    visitor.Visit(*right);
}

std::vector<const Expression*> BinaryLogicalExpression::GetLeaf() const {
    return {left, right};
}
