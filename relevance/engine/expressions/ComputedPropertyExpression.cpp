// Evaluating "(inner) of outer": the inner stream restarted for every outer value.
#include "relevance/engine/expressions/ComputedPropertyExpression.h"

#include "relevance/engine/registry/GuardType.h"

void ComputedPropertyExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    outer->Bind(referentForIt, arena);
    // The outer part has to be bound first, since it supplies the referent that "it" denotes in
    // the inner part.
    inner->Bind(outer->ReferentForIt(), arena);
    SetResultType(*inner->Type(), outer->IsPlural() || inner->IsPlural());
    // When the inner part's dependency on "it" is known, that dependency and the outer values
    // stand for the whole result, so the inner values need no recording. Otherwise the inner part
    // must be fingerprintable itself, and the outer one too if its value is kept.
    dependencyMode = inner->DependencyOnItKnown() && outer->Fingerprintable();
    byParts =
        dependencyMode || (inner->Fingerprintable() && (!keepOuter || outer->Fingerprintable()));
}

bool ComputedPropertyExpression::ValueFingerprintable() const {
    return Type()->Fingerprint() != nullptr &&
           (!keepOuter || outer->Type()->Fingerprint() != nullptr);
}

bool ComputedPropertyExpression::Fingerprintable() const {
    return byParts || ValueFingerprintable();
}

void ComputedPropertyExpression::FingerprintValue(Fingerprinter& fingerprint) const {
    if (keepOuter) outer->FingerprintValue(fingerprint);
    Expression::FingerprintValue(fingerprint);
}

// Both parts count, because the inner part takes its "it" from the outer one.
bool ComputedPropertyExpression::DependencyOnItKnown() const {
    return outer->DependencyOnItKnown() && inner->DependencyOnItKnown();
}

void ComputedPropertyExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    outer->AddDependencyOnIt(fingerprint);
    inner->AddDependencyOnIt(fingerprint);
}

void ComputedPropertyExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*outer);
    visitor.Visit(*inner);
}

std::vector<const Expression*> ComputedPropertyExpression::GetLeaf() const {
    return {outer, inner};
}

// The node's value is the inner one passed through, and an inner value may exist only while the
// outer value it was computed from is open.
bool ComputedPropertyExpression::StateIsValid() const {
    return outer->StateIsValid() && inner->StateIsValid() && HasValue() == inner->HasValue() &&
           (!inner->HasValue() || outer->HasValue());
}

// First, Next and Halt read the two recordings from the members, so each public operation must
// call this before them. The members point at the caller's objects; choosing again each time keeps
// a plain Stop from using the fingerprinter of an earlier recorded step.
void ComputedPropertyExpression::ChooseRecording(Fingerprinter* fingerprint,
                                                 EvaluationPathWriter* path) {
    const FingerprintRecording recorded{fingerprint, path};
    if (dependencyMode) {
        outerRecording = recorded;
        innerRecording = {};
    } else if (keepOuter) {
        outerRecording = recorded;
        innerRecording = recorded;
    } else {
        outerRecording = {};
        innerRecording = recorded;
    }
}

Expression::Error ComputedPropertyExpression::GetFirst() {
    ChooseRecording(nullptr, nullptr);
    return First();
}

Expression::Error ComputedPropertyExpression::GetNext() {
    ChooseRecording(nullptr, nullptr);
    return Next();
}

Expression::Error ComputedPropertyExpression::Stop() {
    ChooseRecording(nullptr, nullptr);
    return Halt();
}

Expression::Error ComputedPropertyExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                                      EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    // Added once per stream and ahead of the outer values, the same order as in Fingerprint.
    if (dependencyMode) inner->AddDependencyOnIt(fingerprint);
    ChooseRecording(&fingerprint, &path);
    return First();
}

Expression::Error ComputedPropertyExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                                     EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetNextWithFingerprint(fingerprint, path);
    ChooseRecording(&fingerprint, &path);
    return Next();
}

Expression::Error ComputedPropertyExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                                  EvaluationPathWriter& path) {
    if (!byParts) return Stop();
    ChooseRecording(&fingerprint, &path);
    return Halt();
}

Expression::Error ComputedPropertyExpression::Fingerprint(Fingerprinter& fingerprint,
                                                          EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    if (dependencyMode) {
        inner->AddDependencyOnIt(fingerprint);
        return outer->Fingerprint(fingerprint, path);
    }
    // The outer values again (replayed against the recorded path when they were recorded), and
    // the inner part's fingerprint once for each.
    TentativeValue outerValue(*outer);
    auto step = [&](bool first) {
        // A kept outer value is part of the result, so it is read through the fingerprint and the
        // path; otherwise the outer stream only drives the loop and adds nothing.
        if (keepOuter)
            return first ? outerValue.GetFirst(fingerprint, path)
                         : outerValue.GetNext(fingerprint, path);
        return first ? outerValue.GetFirst() : outerValue.GetNext();
    };
    Error error = step(true);
    while (error == noError && outerValue.HasValue()) {
        // The outer value stays open during this call because the inner part may read it as "it".
        // Two outer values give two inner fingerprints, in stream order.
        error = inner->Fingerprint(fingerprint, path);
        if (error != noError) return error;
        error = step(false);
    }
    return error;
}

Expression::Error ComputedPropertyExpression::First() {
    ClearValue();
    TentativeValue outerValue(*outer);
    const Error error = outerValue.GetFirst(outerRecording);
    if (error != noError) return error;
    return FromOuter(outerValue);
}

// Advances the inner stream first and the outer one only when the inner is used up. With outer
// values 1 and 2, and the inner part giving two values for 1, the first Next returns the second of
// these; the following one moves the outer part to 2 and restarts the inner.
Expression::Error ComputedPropertyExpression::Next() {
    ClearValue();
    TentativeValue outerValue(*outer);
    {
        TentativeValue innerValue(*inner);
        const Error error = innerValue.GetNext(innerRecording);
        if (error != noError) return error;
        if (innerValue.HasValue()) {
            PassValue(inner->Value());
            innerValue.Release();
            outerValue.Release();
            return noError;
        }
    }
    const Error error = outerValue.GetNext(outerRecording);
    if (error != noError) return error;
    return FromOuter(outerValue);
}

// Expects the outer stream already positioned, and skips outer values for which the inner part is
// empty. If the outer part runs out, the node stays cleared, which marks the end. Both guards are
// released only when a value is found, since both streams must then stay open for Next.
Expression::Error ComputedPropertyExpression::FromOuter(TentativeValue& outerValue) {
    while (outerValue.HasValue()) {
        TentativeValue innerValue(*inner);
        Error error = innerValue.GetFirst(innerRecording);
        if (error != noError) return error;
        if (innerValue.HasValue()) {
            PassValue(inner->Value());
            innerValue.Release();
            outerValue.Release();
            return noError;
        }
        error = outerValue.GetNext(outerRecording);
        if (error != noError) return error;
    }
    return noError;
}

Expression::Error ComputedPropertyExpression::Halt() {
    ClearValue();
    TentativeValue outerValue(*outer);
    TentativeValue innerValue(*inner);
    // The inner part is stopped first, while the outer value it may refer to is still there. An
    // inner error does not keep the outer part from being stopped, and it takes precedence in the
    // result.
    const Error innerError = inner->HasValue() ? innerValue.Stop(innerRecording) : noError;
    const Error outerError = outer->HasValue() ? outerValue.Stop(outerRecording) : noError;
    return innerError != noError ? innerError : outerError;
}
