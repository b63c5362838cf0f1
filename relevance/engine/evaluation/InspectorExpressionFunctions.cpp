// The free functions of the evaluation interface, over InspectorExpression.
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"

#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/UnknownTypeName.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/TypeRegistry.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

ConstData NameOf(const char* name) {
    return ConstData(name, std::strlen(name));
}

const GuardType* FindType(const char* name) {
    return GetEngineContext().GetTypeRegistry().MutableLookup(NameOf(name));
}

const GuardType& RequireType(const char* name) {
    const GuardType* type = FindType(name);
    if (type == nullptr) throw UnknownTypeName(name);
    return *type;
}

} // namespace

InspectorExpression* Create_New_Inspector_Expression(const InspectorContext* context) {
    return new InspectorExpression(context);
}

void Add_Text_To_Inspector_Expression(InspectorExpression* expression,
                                      const UStringRef<UTF8>& text) {
    expression->AddText(text);
}

void End_Text_Of_Inspector_Expression(InspectorExpression* expression) {
    expression->EndText();
}

bool Is_Inspector_Expression_Singular(const InspectorExpression* expression) {
    return !expression->RootExpression().IsPlural();
}

bool Is_Inspector_Expression_Plural(const InspectorExpression* expression) {
    return expression->RootExpression().IsPlural();
}

bool Does_Inspector_Expression_Inherit(const InspectorExpression* expression,
                                       const char* typeName) {
    const GuardType* type = FindType(typeName);
    return type != nullptr && expression->RootExpression().Type()->InheritsFrom(*type);
}

void Coerce_Inspector_Expression(InspectorExpression* expression, const char* typeName,
                                 const char* castName) {
    expression->Coerce(typeName, NameOf(castName));
}

void Coerce_Inspector_Tuple_Expression(InspectorExpression* expression, const char** typeNames,
                                       unsigned count, const char* targetTypeName,
                                       const char* castName) {
    std::vector<const GuardType*> types;
    types.reserve(count + 1);
    for (unsigned n = 0; n < count; ++n)
        types.push_back(&RequireType(typeNames[n]));
    const GuardType* world = GetEngineContext().GetTypeRegistry().WorldType();
    if (world != nullptr) types.push_back(world);
    expression->CoerceTuple(types, RequireType(targetTypeName), NameOf(castName));
}

void Precoercion_Type_Name_Of_Inspector_Expression(const InspectorExpression* expression,
                                                   ConstData* name) {
    *name = expression->PrecoercionRoot().Type()->NameData();
}

void Precoercion_Root_Type_Name_Of_Inspector_Expression(const InspectorExpression* expression,
                                                        ConstData* name) {
    const ConstData precoercion = expression->PrecoercionRoot().Type()->NameData();
    const GuardType* type = GetEngineContext().GetTypeRegistry().MutableLookup(precoercion);
    if (type == nullptr) type = expression->PrecoercionRoot().Type();
    while (type->Parent() != nullptr)
        type = type->Parent();
    *name = type->NameData();
}

void Type_Name_Of_Inspector_Expression(const InspectorExpression* expression, ConstData* name) {
    *name = expression->RootExpression().Type()->NameData();
}

const void* First_Value_Of_Inspector_Expression(InspectorExpression* expression) {
    return expression->FirstValue();
}

const void* Next_Value_Of_Inspector_Expression(InspectorExpression* expression) {
    return expression->NextValue();
}

const void*
First_Value_Of_Inspector_Expression_With_Fingerprint(InspectorExpression* expression,
                                                     InspectionFingerprint* fingerprint) {
    return expression->FirstValueWithFingerprint(*fingerprint);
}

const void*
Next_Value_Of_Inspector_Expression_With_Fingerprint(InspectorExpression* expression,
                                                    InspectionFingerprint* fingerprint) {
    return expression->NextValueWithFingerprint(*fingerprint);
}

bool Inspector_Expression_Seems_Unchanged(InspectorExpression* expression,
                                          const InspectionFingerprint* fingerprint) {
    return expression->SeemsUnchanged(*fingerprint);
}

void Reset_Inspector_Expression(InspectorExpression* expression) {
    expression->Reset();
}

void Delete_Inspector_Expression(InspectorExpression* expression) {
    delete expression;
}

void Visit_Inspector_Expression(InspectorExpressionVisitor& visitor,
                                const InspectorExpression& expression) {
    expression.Accept(visitor);
}
