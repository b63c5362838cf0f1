// ItemOfExpression: "item N of t" and "items N of t", member N (from 0) of the values of the
// tuple expression t. N must be a numeral literal; binding checks it against t's tuple type. The
// node's value is the member's address inside the tuple's value, so the tuple's evaluation stays
// open while it is current.
#pragma once

#include "relevance/engine/expressions/Expression.h"

#include <cstdint>

struct FingerprintRecording;

class ItemOfExpression : public Expression {
public:
    // `items`: the phrase was "items", and the node is plural.
    ItemOfExpression(bool items, Expression* index, Expression* tuple)
        : items(items), index(index), tuple(tuple) {}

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
    // Throws TupleIndexNotAnIntegerLiteral when the index is not a numeral literal, and
    // TupleIndexOutOfRange when it names no member of the tuple's type.
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    bool StateIsValid() const override;
    void Accept(InspectorExpressionVisitor& visitor) const override;
    std::vector<const Expression*> GetLeaf() const override;
    const char* GetExpressionName() const override { return "ItemOfExpression"; }

private:
    // The member of the tuple value that the step (`error` its result) left current.
    Error Select(Error error);
    Error First(const FingerprintRecording& recording);
    Error Next(const FingerprintRecording& recording);
    Error StopTuple(const FingerprintRecording& recording);

    bool items;
    Expression* index;
    Expression* tuple;
    std::uint32_t member = 0;
    bool fingerprintable = false;
};
