// CollectionExpression: "a ; b", every value of a followed by every value of b. Always plural;
// the type is the nearest common ancestor of the two sides' types. The node passes the sides'
// values through and keeps the side that yielded the current value open.
#pragma once

#include "relevance/engine/expressions/Expression.h"

struct FingerprintRecording;

class CollectionExpression : public Expression {
public:
    CollectionExpression(Expression* left, Expression* right) : left(left), right(right) {}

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

private:
    Error First(const FingerprintRecording& recording);
    Error Next(const FingerprintRecording& recording);
    Error RightFirst(const FingerprintRecording& recording);
    Error StopSides(const FingerprintRecording& recording);

    Expression* left;
    Expression* right;
    bool byParts = false;
};
