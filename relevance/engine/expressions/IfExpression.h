// IfExpression: "if c then a else b", the values of one branch chosen by a singular boolean
// condition. A branch that fails to bind (a property no type defines, a blacklisted inspector)
// does not fail the binding: the failure is kept and thrown only by evaluations that choose
// that branch.
#pragma once

#include "foundation/text/errors/AutoPtr.h"
#include "foundation/text/errors/CaughtException.h"
#include "relevance/engine/expressions/Expression.h"

class IfExpression : public Expression {
public:
    IfExpression(Expression* condition, Expression* thenBranch, Expression* elseBranch)
        : condition(condition), thenBranch(thenBranch), elseBranch(elseBranch) {}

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
    const char* GetExpressionName() const override { return "IfExpression"; }

    // The branch whose binding failed, or null.
    const Expression* FailedBranch() const { return failedBranch; }

private:
    // Binding one branch failed: keep a copy of the exception being handled.
    void RecordFailure(Expression* branch);
    void FinishBinding(const Expression& resultBranch, bool branchesFingerprintable);
    void FinishBinding(const GuardType& type, bool isPlural, bool branchesFingerprintable);
    // Chooses the branch for the condition's value; throws the kept failure of a failed branch.
    void Choose(bool conditionValue);
    // Reads the chosen branch's first value.
    Error EnterBranch(Fingerprinter* fingerprint, EvaluationPathWriter* path);
    Error LeaveBranch(bool stop, Fingerprinter* fingerprint, EvaluationPathWriter* path);
    std::vector<const Expression*> BoundNodes() const;

    Expression* condition;
    Expression* thenBranch;
    Expression* elseBranch;
    Expression* failedBranch = nullptr;
    AutoPtr<CaughtException> failure;
    Expression* chosen = nullptr;
    bool byParts = false;
};
