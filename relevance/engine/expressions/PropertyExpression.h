// PropertyExpression: a named property (name of file, lines of file "x", file "x") evaluated by
// calling the getters that an inspector registered for it. The node runs a small state machine
// whose step survives between calls: initial getters, then for each value of the parameter the
// relative getters, then final getters (an aggregate property may have all six; a plain property
// has only the relative-first getter).
//
// Forms, as the automaton builds them: "phrase of X" has object X; a global phrase has a world
// node as object; "phrase I of X" has object X and as index a ComputedPropertyExpression (outer
// X, inner I, keeping the outer value); "phrase I" has index I and no object. After binding both
// fields name a node, possibly the same one; the parameter is the one in the index field.
//
// Values the getters make live in the node's storage block; memory they take from the arena
// above the node's mark is given back when the property advances.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/expressions/Expression.h"
#include "relevance/engine/expressions/TentativeValue.h"
#include "relevance/engine/registry/PropertyAccessor.h"

class PropertyExpression : public Expression {
public:
    // `phrase` is the property's name as written; its bytes must outlive the node.
    PropertyExpression(ConstData phrase, Expression* index, Expression* object)
        : phrase(phrase), index(index), object(object) {}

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
    // Looks the phrase up on the object type with the index type; OperationNotDefined and
    // InspectorBlacklisted pass out.
    void Bind(const Expression* referentForIt, StackAllocatorBase& arena) override;
    bool StateIsValid() const override;
    void Accept(InspectorExpressionVisitor& visitor) const override;
    std::vector<const Expression*> GetLeaf() const override;
    const char* GetExpressionName() const override { return "PropertyExpression"; }

    // Whether the property is a property of the world (a global property).
    bool ParentIsWorld() const;
    ConstData Phrase() const { return phrase; }

private:
    using Step = Error (PropertyExpression::*)(TentativeValue& parameter);

    Error Start(const FingerprintRecording& recording);
    Error Advance(const FingerprintRecording& recording);
    Error Halt(const FingerprintRecording& recording);
    Error Run();

    Error TryFirstInitial(TentativeValue& parameter);
    Error TryNextInitial(TentativeValue& parameter);
    Error TryFirstMiddle(TentativeValue& parameter);
    Error TryRelativeFirst(TentativeValue& parameter);
    Error TryNextMiddle(TentativeValue& parameter);
    Error TryFirstFinal(TentativeValue& parameter);
    Error TryNextFinal(TentativeValue& parameter);
    Step AfterParameter() const;

    // Calls one getter into the storage block; true when it made the current value.
    bool Call(PropertyAccessor::Getter slot, const void* indexValue, const void* objectValue);
    // Checks for interruption after a further value; when the check throws, the node stops
    // itself before the exception leaves it.
    void CheckForInterruption();

    ConstData phrase;
    Expression* index;
    Expression* object;
    bool byParts = false;
    StackAllocatorBase* arena = nullptr;
    const PropertyAccessor* accessor = nullptr;
    ObjectHolder iteratorState;
    const void* mark = nullptr;
    Step step = nullptr;
    FingerprintRecording recording;
};
