// ConstantExpression: the base of the leaves of an expression tree (literals, the world and
// "it"). A leaf contributes nothing of its own to a fingerprint: its fingerprinted operations are
// the plain ones, it is always fingerprintable, and its dependency on "it" is known and empty
// (the node that supplies "it" accounts for its value).
#pragma once

#include "relevance/engine/expressions/Expression.h"

class ConstantExpression : public Expression {
public:
    // Clear the current value; a leaf has nothing else to advance or stop.
    Error GetNext() override;
    Error Stop() override;

    Error GetFirstWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path) override;
    Error GetNextWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path) override;
    Error StopWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path) override;

    bool DependencyOnItKnown() const override { return true; }
    void AddDependencyOnIt(Fingerprinter&) const override {}
    bool Fingerprintable() const override { return true; }
    // Adds nothing and returns 0.
    Error Fingerprint(Fingerprinter& fingerprint, EvaluationPathReader& path) override;

    bool StateIsValid() const override { return true; }
};
