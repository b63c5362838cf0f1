// and / or: read the left operand's one boolean; when it is not the short-circuit value, read
// the right operand's. Either way the operands are stopped before the node yields its value, so
// the node holds no sub-evaluation while its value is current. A chain ("a and b or c") is
// walked in a loop over its nodes (OperandChain.h): the truth of each node passes to the node
// above without the node holding it as its value.
#include "relevance/engine/expressions/BinaryLogicalExpression.h"

#include "relevance/engine/expressions/OperandChain.h"
#include "relevance/engine/expressions/TentativeValue.h"
#include "relevance/engine/expressions/WellKnownTypes.h"
#include "relevance/engine/fingerprint/EvaluationPathReader.h"
#include "relevance/engine/fingerprint/EvaluationPathWriter.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"

namespace {

// The separating constant added before the right operand (";").
constexpr unsigned char rightOperandSeparator = 59;

using Chain = OperandChain<BinaryLogicalExpression>;

// Reads the one boolean of a singular operand and stops it (a second value is error 2).
Expression::Error ReadBoolean(Expression& operand, const FingerprintRecording& recording,
                              std::uint8_t& truth) {
    TentativeValue value(operand);
    const Expression::Error error = value.GetFirst(recording);
    if (error != Expression::noError) return error;
    truth = *static_cast<const std::uint8_t*>(value.Value()) != 0 ? 1 : 0;
    return value.Stop(recording);
}

} // namespace

BinaryLogicalExpression* BinaryLogicalExpression::Link(bool byPartsOnly) const {
    if (leftChain == nullptr || (byPartsOnly && !leftChain->byParts)) return nullptr;
    return leftChain;
}

// Reads the right operand only when the left one does not decide; writes that choice to the
// recording's path.
Expression::Error BinaryLogicalExpression::Decide(const FingerprintRecording& recording,
                                                  std::uint8_t& truth) {
    const bool evaluateRight = truth != shortCircuit;
    if (recording.Active()) recording.path->Write(evaluateRight);
    if (!evaluateRight) return noError;
    if (recording.Active()) recording.fingerprinter->AccumulateConstant(rightOperandSeparator);
    return ReadBoolean(*right, recording, truth);
}

Expression::Error BinaryLogicalExpression::Evaluate(const FingerprintRecording& recording) {
    BinaryLogicalExpression& bottom = Chain::Bottom(*this, recording.Active());
    Chain::EachDown(*this, bottom, [](BinaryLogicalExpression& node) { node.ClearValue(); });
    std::uint8_t truth = 0;
    Error error = ReadBoolean(bottom.Linked(), recording, truth);
    for (BinaryLogicalExpression* node = &bottom; error == noError; node = node->chainParent) {
        error = node->Decide(recording, truth);
        if (node == this) break;
    }
    if (error != noError) return error;
    result = truth;
    PassValue(&result);
    return noError;
}

Expression::Error BinaryLogicalExpression::GetFirst() {
    return Evaluate(FingerprintRecording{});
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
    return Evaluate(FingerprintRecording{&fingerprint, &path});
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
    return Chain::DependencyOnItKnown(*this);
}

void BinaryLogicalExpression::AddLaterDependency(Fingerprinter& fingerprint) const {
    right->AddDependencyOnIt(fingerprint);
}

void BinaryLogicalExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    Chain::AddDependencyOnIt(*this, fingerprint);
}

bool BinaryLogicalExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

Expression::Error BinaryLogicalExpression::FingerprintLater(Fingerprinter& fingerprint,
                                                            EvaluationPathReader& path) {
    if (!path.Read()) return noError;
    fingerprint.AccumulateConstant(rightOperandSeparator);
    return right->Fingerprint(fingerprint, path);
}

Expression::Error BinaryLogicalExpression::Fingerprint(Fingerprinter& fingerprint,
                                                       EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    return Chain::Fingerprint(*this, fingerprint, path);
}

void BinaryLogicalExpression::BindOver(const Expression* referentForIt, StackAllocatorBase& arena) {
    left->RequireSingularBoolean();
    right->Bind(referentForIt, arena);
    right->RequireSingularBoolean();
    SetResultType(RegisteredBooleanType(), false);
    byParts = left->Fingerprintable() && right->Fingerprintable();
}

void BinaryLogicalExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    Chain::Bind(*this, referentForIt, arena);
}

bool BinaryLogicalExpression::OwnStateIsValid() const {
    return right->StateIsValid() && !left->HasValue() && !right->HasValue();
}

bool BinaryLogicalExpression::StateIsValid() const {
    return Chain::StateIsValid(*this);
}

void BinaryLogicalExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*left);
    visitor.Visit(*right);
}

std::vector<const Expression*> BinaryLogicalExpression::GetLeaf() const {
    return {left, right};
}
