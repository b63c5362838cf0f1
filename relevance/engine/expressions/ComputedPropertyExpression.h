// ComputedPropertyExpression: "(inner) of outer", the inner expression evaluated once for every
// value of the outer one, with "it" in the inner part denoting that value. It also pairs the
// index of an indexed property with its object ("line 3 of file x" evaluates 3 once per file
// value); the node then keeps the outer value as part of its own (the keep-outer flag).
#pragma once

#include "relevance/engine/expressions/Expression.h"
#include "relevance/engine/expressions/TentativeValue.h"

class ComputedPropertyExpression : public Expression {
public:
    ComputedPropertyExpression(Expression* outer, Expression* inner, bool keepOuter)
        : outer(outer), inner(inner), keepOuter(keepOuter) {}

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
    const char* GetExpressionName() const override { return "ComputedPropertyExpression"; }
    // With the keep-outer flag, the outer value first, then the value itself.
    void FingerprintValue(Fingerprinter& fingerprint) const override;

    // Whether the values (with the outer value when it is kept) can be fingerprinted.
    bool ValueFingerprintable() const;

private:
    // Chooses, by the fingerprinting mode, which node is read with the fingerprinted
    // operations; a null fingerprinter reads both plainly.
    void ChooseRecording(Fingerprinter* fingerprint, EvaluationPathWriter* path);
    Error First();
    Error Next();
    Error Halt();
    Error FromOuter(TentativeValue& outerValue);

    Expression* outer;
    Expression* inner;
    bool byParts = false;
    bool dependencyMode = false;
    bool keepOuter;
    FingerprintRecording outerRecording;
    FingerprintRecording innerRecording;
};
