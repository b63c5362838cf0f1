// TupleExpression: "a, b, ...", the cross product of its members' values as tuple values, the
// first member varying slowest. A tuple of n members is a right-nested chain of n nodes ending
// in a world node; each node's value is its own TupleNode, pointing at the first member's
// current value and at the rest's. Both members stay open while the value is current.
#pragma once

#include "relevance/engine/expressions/Expression.h"
#include "relevance/engine/registry/TupleNode.h"

struct FingerprintRecording;
class TentativeValue;

class TupleExpression : public Expression {
public:
    TupleExpression(Expression* first, Expression* rest) : first(first), rest(rest) {}

    Error GetFirst() override;
    Error GetNext() override;
    Error Stop() override;
    Error GetFirstWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path) override;
    Error GetNextWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path) override;
    Error StopWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path) override;
    bool DependencyOnItKnown() const override;
    void AddDependencyOnIt(Fingerprinter& fingerprint) const override;
    bool Fingerprintable() const override;
    Error Fingerprint(Fingerprinter& fingerprint, EvaluationPathReader& path) override;
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    bool StateIsValid() const override;
    void Accept(InspectorExpressionVisitor& visitor) const override;
    std::vector<const Expression*> GetLeaf() const override;
    const char* GetExpressionName() const override { return "TupleExpression"; }

private:
    Error First(const FingerprintRecording& recording);
    Error Next(const FingerprintRecording& recording);
    // From the first member's current value on (`error` is the step that produced it): pairs
    // it with the rest's first value, advancing the first member while the rest has none.
    Error Pair(TentativeValue& firstValue, Error error, const FingerprintRecording& recording);
    // Makes (first value, rest value) the current value and keeps both open.
    void Hold(TentativeValue& firstValue, TentativeValue& restValue);

    Expression* first;
    Expression* rest;
    TupleNode node;
};
