// Tuples: the cross product of the members' values, read through the singular rule of each.
#include "relevance/engine/expressions/TupleExpression.h"

#include "relevance/engine/expressions/OperandSteps.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/TypeRegistry.h"

void TupleExpression::Hold(TentativeValue& firstValue, TentativeValue& restValue) {
    node.PointTo(firstValue.Value(), restValue.Value());
    firstValue.Release();
    restValue.Release();
    PassValue(&node);
}

Expression::Error TupleExpression::Pair(TentativeValue& firstValue, Error error,
                                        const FingerprintRecording& recording) {
    while (error == noError && firstValue.HasValue()) {
        TentativeValue restValue(*rest);
        error = restValue.GetFirst(recording);
        if (error != noError) return error;
        if (restValue.HasValue()) {
            Hold(firstValue, restValue);
            return noError;
        }
        error = firstValue.GetNext(recording);
    }
    return error;
}

Expression::Error TupleExpression::First(const FingerprintRecording& recording) {
    ClearValue();
    TentativeValue firstValue(*first);
    return Pair(firstValue, firstValue.GetFirst(recording), recording);
}

Expression::Error TupleExpression::Next(const FingerprintRecording& recording) {
    ClearValue();
    if (!first->HasValue()) return noError;
    TentativeValue firstValue(*first);
    {
        // Gone before Pair reopens the rest, which it must not stop on leaving.
        TentativeValue restValue(*rest);
        const Error error = restValue.GetNext(recording);
        if (error != noError) return error;
        if (restValue.HasValue()) {
            Hold(firstValue, restValue);
            return noError;
        }
    }
    return Pair(firstValue, firstValue.GetNext(recording), recording);
}

Expression::Error TupleExpression::GetFirst() {
    return First(FingerprintRecording{});
}

Expression::Error TupleExpression::GetNext() {
    return Next(FingerprintRecording{});
}

Expression::Error TupleExpression::Stop() {
    ClearValue();
    return StopHeldPair(*first, *rest);
}

Expression::Error TupleExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                           EvaluationPathWriter& path) {
    return First(FingerprintRecording{&fingerprint, &path});
}

Expression::Error TupleExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                          EvaluationPathWriter& path) {
    return Next(FingerprintRecording{&fingerprint, &path});
}

Expression::Error TupleExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                       EvaluationPathWriter& path) {
    ClearValue();
    return StopHeldPair(*first, *rest, FingerprintRecording{&fingerprint, &path});
}

bool TupleExpression::DependencyOnItKnown() const {
    return first->DependencyOnItKnown() && rest->DependencyOnItKnown();
}

void TupleExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    first->AddDependencyOnIt(fingerprint);
    rest->AddDependencyOnIt(fingerprint);
}

bool TupleExpression::Fingerprintable() const {
    return first->Fingerprintable() && rest->Fingerprintable();
}

Expression::Error TupleExpression::Fingerprint(Fingerprinter& fingerprint,
                                               EvaluationPathReader& path) {
    const Error error = first->Fingerprint(fingerprint, path);
    if (error != noError) return error;
    return rest->Fingerprint(fingerprint, path);
}

void TupleExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    first->Bind(referentForIt, arena);
    rest->Bind(referentForIt, arena);
    const GuardType& type =
        *GetEngineContext().GetTypeRegistry().MutableTupleType(*first->Type(), *rest->Type());
    SetResultType(type, first->IsPlural() || rest->IsPlural());
}

bool TupleExpression::StateIsValid() const {
    return first->StateIsValid() && rest->StateIsValid() && first->HasValue() == HasValue() &&
           rest->HasValue() == HasValue();
}

void TupleExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*first);
    visitor.Visit(*rest);
}

std::vector<const Expression*> TupleExpression::GetLeaf() const {
    return {first, rest};
}
