// BinaryOperatorExpression: a registered binary operator or relation applied to two singular
// operands. The operator is found on the most derived pair of the operands' types (and their
// ancestors) that has one; the automaton has already swapped the operands of a reversed
// operator and wrapped a negated one in a logical not.
#pragma once

#include "relevance/engine/expressions/Expression.h"
#include "relevance/engine/syntax/BinaryOperatorID.h"

struct BinaryAccessor;
struct FingerprintRecording;

class BinaryOperatorExpression : public Expression {
public:
    BinaryOperatorExpression(Expression* left, Expression* right, BinaryOperatorID id)
        : left(left), right(right), id(id) {}

    BinaryOperatorID Id() const { return id; }

    Error GetFirst() override;
    // GetNext is Stop: an operator yields one value.
    Error GetNext() override;
    Error Stop() override;
    Error GetFirstWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path) override;
    Error GetNextWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path) override;
    Error StopWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path) override;
    bool DependencyOnItKnown() const override;
    void AddDependencyOnIt(Fingerprinter& fingerprint) const override;
    bool Fingerprintable() const override;
    Error Fingerprint(Fingerprinter& fingerprint, EvaluationPathReader& path) override;
    // Throws SingularExpressionRequired for a plural operand (the left one first), and the
    // registry's lookup failures.
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    bool StateIsValid() const override;
    void Accept(InspectorExpressionVisitor& visitor) const override;
    std::vector<const Expression*> GetLeaf() const override;
    const char* GetExpressionName() const override { return "BinaryOperatorExpression"; }

private:
    Error Apply(const FingerprintRecording& recording);

    Expression* left;
    Expression* right;
    const BinaryAccessor* accessor = nullptr;
    BinaryOperatorID id;
    bool byParts = false;
};
