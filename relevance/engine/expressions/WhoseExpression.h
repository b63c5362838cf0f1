// WhoseExpression: the values of a source that pass a boolean condition, in which "it" denotes
// the source value under test. Values are pulled from the source one at a time and tested as
// they come; the node keeps the source open while it passes the source's value on.
#pragma once

#include "relevance/engine/expressions/Expression.h"
#include "relevance/engine/expressions/TentativeValue.h"

class WhoseExpression : public Expression {
public:
    // How many consecutive rejected source values, or true condition values, pass between two
    // interruption checks.
    static constexpr unsigned interruptionInterval = 256;

    WhoseExpression(Expression* source, Expression* condition)
        : source(source), condition(condition) {}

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
    // The condition must be boolean (BooleanExpressionRequired); it may be plural. The source
    // is read without the singular rule: the node's own consumer applies it to the node.
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    bool StateIsValid() const override;
    void Accept(InspectorExpressionVisitor& visitor) const override;
    std::vector<const Expression*> GetLeaf() const override;
    const char* GetExpressionName() const override { return "WhoseExpression"; }

private:
    // Whether the source's current value passes: every condition value is true, and a singular
    // condition has exactly one. Error codes and exceptions inside the condition reject the
    // value, except an interruption, which passes out.
    bool Test();
    // Pulls source values, starting from the current one, until one passes or the source ends.
    Error Filter(TentativeValue& sourceValue, const FingerprintRecording& recording);

    Expression* source;
    Expression* condition;
    bool byParts = false;
    StackAllocatorBase* arena = nullptr;
};
