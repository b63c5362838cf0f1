// The operations that exists and number of share: read every value of the argument (without the
// singular rule) into the subclass's accumulator until it has seen enough, then yield the
// accumulator as the one value.
#include "relevance/engine/expressions/AggregateExpression.h"

#include "relevance/engine/expressions/TentativeValue.h"

namespace {

// Feeds the argument's values to the node's accumulator; on success `accumulator` is its
// address. The argument is stopped when the node needs no more values, and released on an error
// or an exception.
Expression::Error Reduce(AggregateExpression& node, Expression& argument,
                         const FingerprintRecording& recording, void*& accumulator) {
    accumulator = node.StartAggregating();
    TentativeValue values(argument, false);
    Expression::Error error = values.GetFirst(recording);
    while (error == Expression::noError && values.HasValue()) {
        if (!node.AggregateArgument()) return values.Stop(recording);
        error = values.GetNext(recording);
    }
    return error;
}

} // namespace

Expression::Error AggregateExpression::GetFirst() {
    ClearValue();
    void* accumulator = nullptr;
    const Error error = Reduce(*this, *argument, FingerprintRecording{}, accumulator);
    if (error == noError) PassValue(accumulator);
    return error;
}

Expression::Error AggregateExpression::GetNext() {
    ClearValue();
    return noError;
}

Expression::Error AggregateExpression::Stop() {
    ClearValue();
    return noError;
}

Expression::Error AggregateExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                               EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    ClearValue();
    void* accumulator = nullptr;
    const Error error =
        Reduce(*this, *argument, FingerprintRecording{&fingerprint, &path}, accumulator);
    if (error == noError) PassValue(accumulator);
    return error;
}

Expression::Error AggregateExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                              EvaluationPathWriter& path) {
    return StopWithFingerprint(fingerprint, path);
}

Expression::Error AggregateExpression::StopWithFingerprint(Fingerprinter&, EvaluationPathWriter&) {
    ClearValue();
    return noError;
}

bool AggregateExpression::DependencyOnItKnown() const {
    return argument->DependencyOnItKnown();
}

void AggregateExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    argument->AddDependencyOnIt(fingerprint);
}

bool AggregateExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

Expression::Error AggregateExpression::Fingerprint(Fingerprinter& fingerprint,
                                                   EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    return argument->Fingerprint(fingerprint, path);
}

void AggregateExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    argument->Bind(referentForIt, arena);
    argument->MarkPlural();
    SetResultType(AggregateType(), false);
    byParts = argument->Fingerprintable();
}

bool AggregateExpression::StateIsValid() const {
    return argument->StateIsValid() && !argument->HasValue();
}

void AggregateExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*argument);
}

std::vector<const Expression*> AggregateExpression::GetLeaf() const {
    return {argument};
}
