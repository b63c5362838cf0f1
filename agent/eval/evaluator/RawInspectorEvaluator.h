// RawInspectorEvaluator: the owner of one relevance expression and the inspector context it is
// evaluated in. Every operation runs with the evaluator's engine context installed as the thread's
// current one (the global context when it has none) and restores the previous one afterwards,
// also when the operation throws; failures of the relevance engine pass through unchanged.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"

class EngineContext;
class InspectorContext;
class InspectorExpression;
class InspectorExpressionVisitor;

class RawInspectorEvaluator {
public:
    // Creates an empty expression bound to `context` (which may be null: no host services).
    explicit RawInspectorEvaluator(InspectorContext* context, EngineContext* engine = nullptr);
    ~RawInspectorEvaluator();
    RawInspectorEvaluator(const RawInspectorEvaluator&) = delete;
    RawInspectorEvaluator& operator=(const RawInspectorEvaluator&) = delete;

    // Appends text; it may be cut anywhere.
    void AddText(const UStringRef<UTF8>& text);
    // Ends the text and parses it; parse and binding errors are thrown here.
    void EndText();
    // Empties the expression for new text.
    void Reset();
    void Coerce(const char* typeName, const char* castName);
    // The next value, or null when there is none; evaluation errors are thrown. A value stays
    // valid until the next call that evaluates or resets the expression.
    const void* FirstValue();
    const void* NextValue();
    const void* FirstValue(InspectionFingerprint& fingerprint);
    const void* NextValue(InspectionFingerprint& fingerprint);
    // Whether a result recorded with `fingerprint` would still hold.
    bool SeemsUnchanged(const InspectionFingerprint& fingerprint);
    // The name of the expression's type before any coercion.
    ConstData PrecoercionTypeName() const;
    // Whether the expression may give more than one value.
    bool Plural() const;
    // Clears the inspector caches of the evaluator's context: all of them, or the stale ones.
    void ClearCaches(bool all);
    // Lets the visitor walk the expression.
    void VisitInspectorExpression(InspectorExpressionVisitor& visitor);

    InspectorContext* Context() const { return context; }

private:
    InspectorExpression* expression = nullptr;
    InspectorContext* context;
    EngineContext* engine;
};
