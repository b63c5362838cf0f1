// BarExpression: "a | b", the one value of a, or, when a fails (no value, an error code, or an
// exception while a is evaluated), the one value of b. An interruption of the evaluation is never
// taken for a failure of a: it passes out. Both sides must be singular; the type is the nearest
// common ancestor of theirs. Fingerprinted by value.
#pragma once

#include "relevance/engine/expressions/Expression.h"

class BarExpression : public Expression {
public:
    BarExpression(Expression* left, Expression* right) : left(left), right(right) {}

    Error GetFirst() override;
    // GetNext is Stop: a bar yields one value; a second value of the side that gave it is
    // error 2.
    Error GetNext() override;
    Error Stop() override;
    bool DependencyOnItKnown() const override;
    void AddDependencyOnIt(Fingerprinter& fingerprint) const override;
    // Throws SingularExpressionRequired for a plural side (the left one first) and
    // IncompatibleTypes when the sides' types have no common ancestor.
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    bool StateIsValid() const override;
    void Accept(InspectorExpressionVisitor& visitor) const override;
    std::vector<const Expression*> GetLeaf() const override;
    const char* GetExpressionName() const override { return "BarExpression"; }

private:
    // The left side's value; false when the left side failed (and was released).
    bool TakeLeft();

    Expression* left;
    Expression* right;
};
