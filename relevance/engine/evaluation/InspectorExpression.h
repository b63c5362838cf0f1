// InspectorExpression: one relevance expression as its callers hold it — the arena and nodes
// (ExpressionHolder), the automaton that builds the tree, the parser that drives the automaton
// and the lexer that feeds the parser, with the inspector context the expression evaluates in.
//
// Life: text is added in any number of pieces and ended (which binds the tree), the result may
// be coerced to a wanted type, and values are pulled one by one, plain or while a fingerprint is
// recorded. Everything an evaluation allocates lies above the arena mark taken after parsing and
// is dropped before the next evaluation. Reset makes the object ready for a new text.
//
// Binding points the tree at the types of the registry's current link. Once the registry
// relinks (or has a relink pending: a registration came since), those types are freed or about
// to be, and every step that would use the tree throws StaleTypeBinding instead; Reset and new
// text bind afresh.
//
// One thread at a time uses an expression; what it installs (inspector context, allocator) is
// per thread.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "relevance/engine/evaluation/GuardAutomaton.h"
#include "relevance/engine/expressions/ExpressionHolder.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"
#include "relevance/engine/syntax/GuardLexer.h"
#include "relevance/engine/syntax/GuardParser.h"

#include <cstdint>
#include <string>
#include <vector>

class GuardType;
class InspectorContext;
class TypeRegistry;

class InspectorExpression : public ExpressionHolder {
public:
    explicit InspectorExpression(const InspectorContext* context);
    ~InspectorExpression();

    void AddText(const UStringRef<UTF8>& text);
    void EndText();

    // The root after coercion, and before it.
    const Expression& RootExpression() const;
    const Expression& PrecoercionRoot() const;
    bool IsBound() const { return precoercionRoot != nullptr; }

    const void* FirstValue();
    const void* NextValue();
    const void* FirstValueWithFingerprint(InspectionFingerprint& fingerprint);
    const void* NextValueWithFingerprint(InspectionFingerprint& fingerprint);
    bool SeemsUnchanged(const InspectionFingerprint& fingerprint);

    // Wraps the root in a conversion by the cast `castName` unless its type already is or
    // descends from `target`.
    void Coerce(const GuardType& target, ConstData castName);
    // The same with the target named `typeName` in the current engine context's registry;
    // throws UnknownTypeName when it names no type. The type found is remembered for the next
    // coercion to the same name under the same registry and link (callers coerce every text to
    // one type, and Reset keeps it).
    void Coerce(const char* typeName, ConstData castName);
    // Converts the members of a tuple-valued root whose types are none of `types` (which ends
    // with the world type) by the cast `castName` to `target`.
    void CoerceTuple(const std::vector<const GuardType*>& types, const GuardType& target,
                     ConstData castName);

    void Reset();
    // Stops a running evaluation and drops what it allocated.
    void ClearValue();

    const InspectorContext* Context() const { return context; }
    void Accept(InspectorExpressionVisitor& visitor) const;

private:
    // The root; ExpressionNotBound without one, StaleTypeBinding after a relink.
    Expression& BoundRoot() const;
    const void* AfterFirst(Expression& root);
    const void* AfterNext(Expression& root);
    // Copies `bytes` into the arena (a cast name that must live as long as the tree).
    ConstData ArenaCopy(ConstData bytes);
    void MarkArena() { mark = Arena().Top(); }

    GuardAutomaton automaton;
    GuardParser parser;
    GuardLexer lexer;
    const InspectorContext* context;
    Expression* precoercionRoot = nullptr;
    const void* mark = nullptr;
    // The registry the tree was bound against, and its generation then.
    const TypeRegistry* boundRegistry = nullptr;
    std::uint64_t boundGeneration = 0;
    // The last coercion target looked up by name, with the registry and generation it belongs
    // to: the type is used again only while both are the same.
    struct NamedTarget {
        const TypeRegistry* registry = nullptr;
        std::uint64_t generation = 0;
        std::string name;
        const GuardType* type = nullptr;
    };
    NamedTarget namedTarget;
};

// Whether a value of `type` needs the tuple coercion to reach one of `types`: a tuple type
// when either member type needs it; another type unless it is or descends from one of them.
bool RequiresTupleCoercion(const GuardType& type, const std::vector<const GuardType*>& types);
