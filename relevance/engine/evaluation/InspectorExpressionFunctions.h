// The door through which the rest of the system uses relevance: create an expression for an
// inspector context, feed it text, end the text, optionally coerce the result, pull values
// (plain or with a fingerprint), reset or delete it. Every failure is thrown as the engine's
// exceptions. Type names are looked up in the calling thread's engine context. The blacklist,
// context and interruption functions live with the registry (EngineContext.h,
// InspectorContextMaintainer.h), the fingerprint services with the fingerprints.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"

class InspectorContext;
class InspectorExpression;
class InspectorExpressionVisitor;

InspectorExpression* Create_New_Inspector_Expression(const InspectorContext* context);
// The text may be cut anywhere, even inside a word, string or number.
void Add_Text_To_Inspector_Expression(InspectorExpression* expression,
                                      const UStringRef<UTF8>& text);
// Finishes the text and binds the tree; parse and binding errors are thrown here.
void End_Text_Of_Inspector_Expression(InspectorExpression* expression);

bool Is_Inspector_Expression_Singular(const InspectorExpression* expression);
bool Is_Inspector_Expression_Plural(const InspectorExpression* expression);
// Whether the result type is the named type or descends from it; false for an unknown name.
bool Does_Inspector_Expression_Inherit(const InspectorExpression* expression, const char* typeName);
// Converts the result with the cast `castName` unless it already has the named type. An
// unknown type name throws UnknownTypeName.
void Coerce_Inspector_Expression(InspectorExpression* expression, const char* typeName,
                                 const char* castName);
// Converts the members of a tuple result whose types are none of the `count` named types.
void Coerce_Inspector_Tuple_Expression(InspectorExpression* expression, const char** typeNames,
                                       unsigned count, const char* targetTypeName,
                                       const char* castName);
// The result type's name before coercion, its outermost ancestor's name, and the name after.
void Precoercion_Type_Name_Of_Inspector_Expression(const InspectorExpression* expression,
                                                   ConstData* name);
void Precoercion_Root_Type_Name_Of_Inspector_Expression(const InspectorExpression* expression,
                                                        ConstData* name);
void Type_Name_Of_Inspector_Expression(const InspectorExpression* expression, ConstData* name);

// Values stay valid until the next call that evaluates, clears or resets the expression.
const void* First_Value_Of_Inspector_Expression(InspectorExpression* expression);
const void* Next_Value_Of_Inspector_Expression(InspectorExpression* expression);
const void*
First_Value_Of_Inspector_Expression_With_Fingerprint(InspectorExpression* expression,
                                                     InspectionFingerprint* fingerprint);
const void* Next_Value_Of_Inspector_Expression_With_Fingerprint(InspectorExpression* expression,
                                                                InspectionFingerprint* fingerprint);
bool Inspector_Expression_Seems_Unchanged(InspectorExpression* expression,
                                          const InspectionFingerprint* fingerprint);

void Reset_Inspector_Expression(InspectorExpression* expression);
// Null does nothing; a running iteration is stopped first.
void Delete_Inspector_Expression(InspectorExpression* expression);

// Hands the visitor the expression's current root.
void Visit_Inspector_Expression(InspectorExpressionVisitor& visitor,
                                const InspectorExpression& expression);
