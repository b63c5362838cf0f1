// BinaryLogicalExpression: "and" and "or" over two singular boolean operands. The right operand
// is evaluated only when the left one is not the short-circuit value (false for and, true for
// or). The shared operations are defined in BinaryLogicalExpression.cpp. A left operand that is
// itself "and" or "or" continues a chain, which the node's walks follow in a loop
// (OperandChain.h).
#pragma once

#include "relevance/engine/expressions/Expression.h"

#include <cstdint>

struct FingerprintRecording;
template <class Node>
struct OperandChain;

class BinaryLogicalExpression : public Expression {
public:
    BinaryLogicalExpression(Expression* left, Expression* right, bool shortCircuitValue)
        : left(left), right(right), leftChain(dynamic_cast<BinaryLogicalExpression*>(left)),
          shortCircuit(shortCircuitValue ? 1 : 0) {
        if (leftChain != nullptr) leftChain->chainParent = this;
    }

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
    const Expression* ChainedOperand() const override { return leftChain; }

protected:
    Expression* left;
    Expression* right;

private:
    template <class Node>
    friend struct OperandChain;

    // The value of the chain from this node down.
    Error Evaluate(const FingerprintRecording& recording);
    // This node's step of it: `truth` is the left operand's value and becomes the node's.
    Error Decide(const FingerprintRecording& recording, std::uint8_t& truth);

    // The chain's steps (OperandChain.h).
    BinaryLogicalExpression* Link(bool byPartsOnly) const;
    BinaryLogicalExpression* ChainParent() const { return chainParent; }
    Expression& Linked() const { return *left; }
    void BindOver(const Expression* referentForIt, StackAllocatorBase& arena);
    bool OwnDependencyKnown() const { return right->DependencyOnItKnown(); }
    void AddOwnDependency(Fingerprinter&) const {}
    void AddLaterDependency(Fingerprinter& fingerprint) const;
    bool OwnStateIsValid() const;
    void FingerprintOwn(Fingerprinter&) {}
    Error FingerprintLater(Fingerprinter& fingerprint, EvaluationPathReader& path);

    // The left operand when it is "and" or "or" too, continuing the chain.
    BinaryLogicalExpression* leftChain;
    // The node whose first operand this node is, when it continues a chain.
    BinaryLogicalExpression* chainParent = nullptr;
    std::uint8_t shortCircuit;
    std::uint8_t result = 0;
    bool byParts = false;
};
