// CastExpression: "x as name", the cast `name` of x's type (or of its nearest ancestor that has
// one) applied to every value of x; values that convert to nothing are skipped. A cast of a
// plural expression is plural.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/expressions/Expression.h"

struct FingerprintRecording;
struct UnaryAccessor;
class TentativeValue;

class CastExpression : public Expression {
public:
    // `castName` is kept by reference: it lives in the expression's arena.
    CastExpression(Expression* operand, ConstData castName)
        : CastExpression(operand, castName, true) {}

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
    // Throws the registry's lookup failures (OperationNotDefined, InspectorBlacklisted).
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    bool StateIsValid() const override;
    void Accept(InspectorExpressionVisitor& visitor) const override;
    std::vector<const Expression*> GetLeaf() const override;
    const char* GetExpressionName() const override { return "CastExpression"; }
    // The name of the cast, as written.
    ConstData CastName() const { return castName; }

protected:
    // `skipsUnconverted` false: a value that converts to nothing ends the stream with error 3.
    CastExpression(Expression* operand, ConstData castName, bool skipsUnconverted)
        : operand(operand), castName(castName), skipsUnconverted(skipsUnconverted) {}

    // Looks the cast up on the bound operand's type and binds the result.
    void BindCast(StackAllocatorBase& arena);

    Expression* operand;

private:
    // Converts the operand's current value, or (skipping) its next ones; `error` is the result of
    // the step that produced the value.
    Error Convert(TentativeValue& value, Error error, const FingerprintRecording& recording);
    Error First(const FingerprintRecording& recording);
    Error Next(const FingerprintRecording& recording);
    Error StopOperand(const FingerprintRecording& recording);

    ConstData castName;
    const UnaryAccessor* accessor = nullptr;
    bool skipsUnconverted;
    bool byParts = false;
};
