// BinaryLogicalExpression: "and" and "or" over two singular boolean operands. The right operand
// is evaluated only when the left one is not the short-circuit value (false for and, true for
// or). The shared operations are defined in BinaryLogicalExpression.cpp.
#pragma once

#include "relevance/engine/expressions/Expression.h"

#include <cstdint>

class BinaryLogicalExpression : public Expression {
public:
    BinaryLogicalExpression(Expression* left, Expression* right, bool shortCircuitValue)
        : left(left), right(right), shortCircuit(shortCircuitValue ? 1 : 0) {}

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
    const char* GetExpressionName() const override { return "BinaryLogicalExpression"; }

protected:
    Expression* left;
    Expression* right;
    std::uint8_t shortCircuit;
    std::uint8_t result = 0;
    bool byParts = false;
};
