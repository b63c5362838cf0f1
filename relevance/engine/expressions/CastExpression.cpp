// Casts and implicit conversions: convert the operand's values one by one, keeping the operand
// open while a converted value is current.
#include "relevance/engine/expressions/CastExpression.h"

#include "relevance/engine/expressions/OperandSteps.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/UnaryAccessor.h"

Expression::Error CastExpression::Convert(TentativeValue& value, Error error,
                                          const FingerprintRecording& recording) {
    while (error == noError && value.HasValue()) {
        if (accessor->Get(Storage(), value.Value())) {
            HoldStorage();
            value.Release();
            return noError;
        }
        if (!skipsUnconverted) {
            static_cast<void>(value.Stop(recording));
            return valueNotConverted;
        }
        error = value.GetNext(recording);
    }
    return error;
}

Expression::Error CastExpression::First(const FingerprintRecording& recording) {
    ClearValue();
    TentativeValue value(*operand);
    return Convert(value, value.GetFirst(recording), recording);
}

Expression::Error CastExpression::Next(const FingerprintRecording& recording) {
    ClearValue();
    if (!operand->HasValue()) return noError;
    TentativeValue value(*operand);
    return Convert(value, value.GetNext(recording), recording);
}

Expression::Error CastExpression::StopOperand(const FingerprintRecording& recording) {
    ClearValue();
    return StopHeldOperand(*operand, recording);
}

Expression::Error CastExpression::GetFirst() {
    return First(FingerprintRecording{});
}

Expression::Error CastExpression::GetNext() {
    return Next(FingerprintRecording{});
}

Expression::Error CastExpression::Stop() {
    return StopOperand(FingerprintRecording{});
}

Expression::Error CastExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                          EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    accessor->fingerprint(fingerprint);
    return First(FingerprintRecording{&fingerprint, &path});
}

Expression::Error CastExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                         EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetNextWithFingerprint(fingerprint, path);
    return Next(FingerprintRecording{&fingerprint, &path});
}

Expression::Error CastExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                      EvaluationPathWriter& path) {
    if (!byParts) return Stop();
    return StopOperand(FingerprintRecording{&fingerprint, &path});
}

bool CastExpression::DependencyOnItKnown() const {
    return accessor != nullptr && accessor->fingerprint != nullptr &&
           operand->DependencyOnItKnown();
}

void CastExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    if (accessor != nullptr && accessor->fingerprint != nullptr) accessor->fingerprint(fingerprint);
    operand->AddDependencyOnIt(fingerprint);
}

bool CastExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

Expression::Error CastExpression::Fingerprint(Fingerprinter& fingerprint,
                                              EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    accessor->fingerprint(fingerprint);
    return operand->Fingerprint(fingerprint, path);
}

void CastExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    operand->Bind(referentForIt, arena);
    BindCast(arena);
}

void CastExpression::BindCast(StackAllocatorBase& arena) {
    accessor = &operand->Type()->Cast(castName);
    BindResult(*accessor->resultType, operand->IsPlural(), arena);
    byParts = accessor->fingerprint != nullptr && operand->Fingerprintable();
}

bool CastExpression::StateIsValid() const {
    return operand->StateIsValid() && HasValue() == operand->HasValue();
}

void CastExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*operand);
}

std::vector<const Expression*> CastExpression::GetLeaf() const {
    return {operand};
}
