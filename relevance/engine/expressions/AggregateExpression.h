// AggregateExpression: the base of the nodes that reduce every value of one argument to a single
// value (exists, number of). The argument is read without the singular rule; the subclass holds
// the accumulator and says how each argument value changes it. The shared operations are
// defined in AggregateExpression.cpp.
#pragma once

#include "relevance/engine/expressions/Expression.h"

class AggregateExpression : public Expression {
public:
    explicit AggregateExpression(Expression* argument) : argument(argument) {}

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
    const char* GetExpressionName() const override { return "AggregateExpression"; }

    // The result type.
    virtual const GuardType& AggregateType() const = 0;
    // Resets the accumulator and returns its address (the node's value).
    virtual void* StartAggregating() = 0;
    // Takes one argument value into the accumulator; false stops the argument.
    virtual bool AggregateArgument() = 0;

protected:
    Expression* argument;
    bool byParts = false;
};
