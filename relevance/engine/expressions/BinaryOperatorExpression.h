// BinaryOperatorExpression: a registered binary operator or relation applied to two singular
// operands. The operator is found on the most derived pair of the operands' types (and their
// ancestors) that has one; the automaton has already swapped the operands of a reversed
// operator and wrapped a negated one in a logical not. A left operand that is itself an
// operator node continues a chain, which the node's walks follow in a loop (OperandChain.h).
#pragma once

#include "relevance/engine/expressions/Expression.h"
#include "relevance/engine/syntax/BinaryOperatorID.h"

struct BinaryAccessor;
struct FingerprintRecording;
template <class Node>
struct OperandChain;

class BinaryOperatorExpression final : public Expression {
public:
    BinaryOperatorExpression(Expression* left, Expression* right, BinaryOperatorID id)
        : left(left), right(right), leftChain(AsExactly<BinaryOperatorExpression>(left)), id(id) {
        if (leftChain != nullptr) leftChain->chainParent = this;
    }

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
    const Expression* ChainedOperand() const override { return leftChain; }

private:
    template <class Node>
    friend struct OperandChain;

    // The chain's steps (OperandChain.h).
    BinaryOperatorExpression* Link(bool byPartsOnly) const;
    BinaryOperatorExpression* ChainParent() const { return chainParent; }
    Expression& Linked() const { return *left; }
    void BindOver(const Expression* referentForIt, StackAllocatorBase& arena);
    bool OwnDependencyKnown() const;
    void AddOwnDependency(Fingerprinter& fingerprint) const;
    void AddLaterDependency(Fingerprinter& fingerprint) const;
    bool OwnStateIsValid() const;
    void FingerprintOwn(Fingerprinter& fingerprint);
    Error FingerprintLater(Fingerprinter& fingerprint, EvaluationPathReader& path);
    void Open(const FingerprintRecording& recording);
    Error Finish(const FingerprintRecording& recording);
    Error StopOwn(const FingerprintRecording& recording);

    Expression* left;
    Expression* right;
    // The left operand when it is an operator node too, continuing the chain.
    BinaryOperatorExpression* leftChain;
    // The node whose first operand this node is, when it continues a chain.
    BinaryOperatorExpression* chainParent = nullptr;
    const BinaryAccessor* accessor = nullptr;
    BinaryOperatorID id;
    bool byParts = false;
};
