// UnaryExpression: the base of the nodes that apply a unary accessor to one singular operand
// (unary operators and logical not). The subclass chooses the accessor (LookupAccessor); the
// shared operations are defined in UnaryExpression.cpp. An operand that is itself a unary node
// continues a run ("- - x", "not - x"), which the node's walks follow in a loop
// (OperandChain.h).
#pragma once

#include "relevance/engine/expressions/Expression.h"

struct FingerprintRecording;
struct UnaryAccessor;
template <class Node>
struct OperandChain;

class UnaryExpression : public Expression {
public:
    explicit UnaryExpression(Expression* operand)
        : operand(operand), operandChain(dynamic_cast<UnaryExpression*>(operand)) {
        if (operandChain != nullptr) operandChain->chainParent = this;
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
    const char* GetExpressionName() const override { return "UnaryExpression"; }
    const Expression* ChainedOperand() const override { return operandChain; }

    // The accessor to apply, found once the operand is bound.
    virtual const UnaryAccessor& LookupAccessor() = 0;

protected:
    Expression* operand;

private:
    template <class Node>
    friend struct OperandChain;

    // The run's steps (OperandChain.h).
    UnaryExpression* Link(bool byPartsOnly) const;
    UnaryExpression* ChainParent() const { return chainParent; }
    Expression& Linked() const { return *operand; }
    void BindOver(const Expression* referentForIt, StackAllocatorBase& arena);
    bool OwnDependencyKnown() const;
    void AddOwnDependency(Fingerprinter& fingerprint) const;
    void AddLaterDependency(Fingerprinter&) const {}
    bool OwnStateIsValid() const { return HasValue() == operand->HasValue(); }
    void FingerprintOwn(Fingerprinter& fingerprint);
    Error FingerprintLater(Fingerprinter&, EvaluationPathReader&) { return noError; }
    void Open(const FingerprintRecording& recording);
    Error Finish(const FingerprintRecording& recording);
    Error StopOwn(const FingerprintRecording&);

    // The operand when it is a unary node too, continuing the run.
    UnaryExpression* operandChain;
    // The node whose first operand this node is, when it continues a chain.
    UnaryExpression* chainParent = nullptr;
    const UnaryAccessor* accessor = nullptr;
    bool byParts = false;
};
