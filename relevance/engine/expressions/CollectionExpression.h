// CollectionExpression: "a ; b", every value of a followed by every value of b. Always plural;
// the type is the nearest common ancestor of the two sides' types. The node passes the sides'
// values through and keeps the side that yielded the current value open. A left side that is
// itself a collection continues a chain ("a ; b ; c"), which the node's walks follow in a loop
// (OperandChain.h).
#pragma once

#include "relevance/engine/expressions/Expression.h"

struct FingerprintRecording;
template <class Node>
struct OperandChain;

class CollectionExpression final : public Expression {
public:
    CollectionExpression(Expression* left, Expression* right)
        : left(left), right(right), leftChain(AsExactly<CollectionExpression>(left)) {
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
    // Throws IncompatibleTypes when the sides' types have no common ancestor.
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    bool StateIsValid() const override;
    void Accept(InspectorExpressionVisitor& visitor) const override;
    std::vector<const Expression*> GetLeaf() const override;
    const char* GetExpressionName() const override { return "CollectionExpression"; }
    const Expression* ChainedOperand() const override { return leftChain; }

private:
    template <class Node>
    friend struct OperandChain;

    Error First(const FingerprintRecording& recording);
    Error Next(const FingerprintRecording& recording);
    Error RightFirst(const FingerprintRecording& recording);
    Error StopSides(const FingerprintRecording& recording);
    // From `from` up to this node, each node takes the value of the side below it, or starts its
    // right side when the one below has none left.
    Error PassUp(CollectionExpression& from, const FingerprintRecording& recording);

    // The chain's steps (OperandChain.h).
    CollectionExpression* Link(bool byPartsOnly) const;
    CollectionExpression* ChainParent() const { return chainParent; }
    Expression& Linked() const { return *left; }
    void BindOver(const Expression* referentForIt, StackAllocatorBase& arena);
    bool OwnDependencyKnown() const { return right->DependencyOnItKnown(); }
    void AddOwnDependency(Fingerprinter&) const {}
    void AddLaterDependency(Fingerprinter& fingerprint) const;
    bool OwnStateIsValid() const;
    void FingerprintOwn(Fingerprinter&) {}
    Error FingerprintLater(Fingerprinter& fingerprint, EvaluationPathReader& path);

    Expression* left;
    Expression* right;
    // The left side when it is a collection too, continuing the chain.
    CollectionExpression* leftChain;
    // The node whose left side this node is, when it continues a chain.
    CollectionExpression* chainParent = nullptr;
    bool byParts = false;
};
