// UnaryExpression: the base of the nodes that apply a unary accessor to one singular operand
// (unary operators and logical not). The subclass chooses the accessor (LookupAccessor); the
// shared operations are defined in UnaryExpression.cpp.
#pragma once

#include "relevance/engine/expressions/Expression.h"

struct UnaryAccessor;

class UnaryExpression : public Expression {
public:
    explicit UnaryExpression(Expression* operand) : operand(operand) {}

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
    const char* GetExpressionName() const override { return "UnaryExpression"; }

    // The accessor to apply, found once the operand is bound.
    virtual const UnaryAccessor& LookupAccessor() = 0;

protected:
    Expression* operand;
    const UnaryAccessor* accessor = nullptr;
    bool byParts = false;
};
