// RawInspectorEvaluator: each operation is one call of the relevance engine inside the
// evaluator's engine context.
#include "agent/eval/evaluator/RawInspectorEvaluator.h"

#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"

RawInspectorEvaluator::RawInspectorEvaluator(InspectorContext* context_, EngineContext* engine_)
    : context(context_), engine(engine_) {
    const EngineContextMaintainer installed(engine);
    expression = Create_New_Inspector_Expression(context);
}

RawInspectorEvaluator::~RawInspectorEvaluator() {
    const EngineContextMaintainer installed(engine);
    Delete_Inspector_Expression(expression);
}

void RawInspectorEvaluator::AddText(const UStringRef<UTF8>& text) {
    const EngineContextMaintainer installed(engine);
    Add_Text_To_Inspector_Expression(expression, text);
}

void RawInspectorEvaluator::EndText() {
    const EngineContextMaintainer installed(engine);
    End_Text_Of_Inspector_Expression(expression);
}

void RawInspectorEvaluator::Reset() {
    const EngineContextMaintainer installed(engine);
    Reset_Inspector_Expression(expression);
}

void RawInspectorEvaluator::Coerce(const char* typeName, const char* castName) {
    const EngineContextMaintainer installed(engine);
    Coerce_Inspector_Expression(expression, typeName, castName);
}

const void* RawInspectorEvaluator::FirstValue() {
    const EngineContextMaintainer installed(engine);
    return First_Value_Of_Inspector_Expression(expression);
}

const void* RawInspectorEvaluator::NextValue() {
    const EngineContextMaintainer installed(engine);
    return Next_Value_Of_Inspector_Expression(expression);
}

const void* RawInspectorEvaluator::FirstValue(InspectionFingerprint& fingerprint) {
    const EngineContextMaintainer installed(engine);
    return First_Value_Of_Inspector_Expression_With_Fingerprint(expression, &fingerprint);
}

const void* RawInspectorEvaluator::NextValue(InspectionFingerprint& fingerprint) {
    const EngineContextMaintainer installed(engine);
    return Next_Value_Of_Inspector_Expression_With_Fingerprint(expression, &fingerprint);
}

bool RawInspectorEvaluator::SeemsUnchanged(const InspectionFingerprint& fingerprint) {
    const EngineContextMaintainer installed(engine);
    return Inspector_Expression_Seems_Unchanged(expression, &fingerprint);
}

ConstData RawInspectorEvaluator::PrecoercionTypeName() const {
    const EngineContextMaintainer installed(engine);
    ConstData name;
    Precoercion_Type_Name_Of_Inspector_Expression(expression, &name);
    return name;
}

bool RawInspectorEvaluator::Plural() const {
    const EngineContextMaintainer installed(engine);
    return Is_Inspector_Expression_Plural(expression);
}

void RawInspectorEvaluator::ClearCaches(bool all) {
    const EngineContextMaintainer installed(engine);
    Clear_Inspector_Caches(context, all);
}

void RawInspectorEvaluator::VisitInspectorExpression(InspectorExpressionVisitor& visitor) {
    const EngineContextMaintainer installed(engine);
    Visit_Inspector_Expression(visitor, *expression);
}
