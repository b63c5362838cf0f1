// Expression: one node of a bound relevance expression tree. A tree is built in an expression's
// arena, bound once against the type registry, and then evaluated lazily as a stream of values:
// GetFirst, then GetNext until the current value is null, an error code is returned, or the
// consumer gives up with Stop. The same stream can be produced while a fingerprint is recorded,
// and a recorded evaluation can later be re-fingerprinted (Fingerprint) without its values.
//
// Every node owns its current value through a ConstObjectHolder; a node that passes a
// sub-node's value through leaves its holder unbound and points it at the sub-node's value.
// Nodes never delete their sub-nodes: the ExpressionHolder owns every node.
#pragma once

#include "relevance/engine/arena/ObjectHolder.h"

#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

class EvaluationPathReader;
class EvaluationPathWriter;
class Expression;
class Fingerprinter;
class GuardType;
class StackAllocatorBase;

// Walks the direct sub-nodes of a node (Expression::Accept); recurse by calling Accept on what
// Visit is given.
class InspectorExpressionVisitor {
public:
    virtual ~InspectorExpressionVisitor() = default;
    virtual void Visit(const Expression& node) = 0;
};

class Expression {
public:
    // The result of every evaluation operation. Codes 1 to 3 end the stream; ThrowError turns
    // them into exceptions.
    using Error = std::uint32_t;
    static constexpr Error noError = 0;
    static constexpr Error argumentDoesNotExist = 1; // a singular operand has no value
    static constexpr Error argumentNotUnique = 2;    // a singular operand has a second value
    static constexpr Error valueNotConverted = 3;    // an implicit conversion gave no value

    Expression() = default;
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    // The value stream. On 0 the current value (Value()) is the next value, or null at the end.
    virtual Error GetFirst() = 0;
    virtual Error GetNext() = 0;
    // Abandons the stream while a value is current, stopping every open sub-evaluation; stopping
    // a singular operand looks for a second value (error 2).
    virtual Error Stop() = 0;

    // The same stream, adding to `fingerprint` what the values depend on and writing one bit to
    // `path` for each choice the evaluation makes.
    virtual Error GetFirstWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path);
    virtual Error GetNextWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path);
    virtual Error StopWithFingerprint(Fingerprinter& fingerprint, EvaluationPathWriter& path);

    // Destroys the current value and whatever the node owns besides; never its sub-nodes.
    virtual ~Expression();

    // The node that "it" denotes inside a filter or computed property applied to this node.
    virtual const Expression* ReferentForIt() const;
    // Whether everything the values depend on, apart from "it", is described by fingerprint
    // functions; AddDependencyOnIt adds exactly those functions.
    // optional: not known unless a node says so, which keeps its values out of the cache.
    virtual bool DependencyOnItKnown() const;
    // optional: a node that knows no dependency has none to add.
    virtual void AddDependencyOnIt(Fingerprinter& fingerprint) const;
    virtual bool Fingerprintable() const;
    // Recomputes, for the present state of the machine, the fingerprint that a recorded
    // fingerprinted evaluation would produce, reading its branch decisions from `path`.
    virtual Error Fingerprint(Fingerprinter& fingerprint, EvaluationPathReader& path);

    // Binds the sub-nodes, checks their types and sets this node's type and plurality. Called
    // once, on the root with no referent. Failures are the binding exceptions.
    virtual void Bind(const Expression* referentForIt, StackAllocatorBase& arena) = 0;
    // A consistency check of this node and its sub-nodes; changes nothing.
    virtual bool StateIsValid() const = 0;
    // Visits each direct sub-node once, in field order.
    // optional: a leaf has no sub-node to visit.
    virtual void Accept(InspectorExpressionVisitor& visitor) const;
    // The direct sub-nodes, as Accept visits them.
    // optional: a leaf holds no sub-node, so the list it hands out is empty.
    virtual std::vector<const Expression*> GetLeaf() const;
    // The node's class name.
    virtual const char* GetExpressionName() const = 0;
    // The operand that this node's walks follow in a loop rather than by recursion (the first
    // operand of an operator chain, the operand of a unary run: OperandChain.h), or null.
    // optional: null for every node that heads no chain.
    virtual const Expression* ChainedOperand() const;
    // Adds the current value to `fingerprint` through the result type's fingerprint function.
    virtual void FingerprintValue(Fingerprinter& fingerprint) const;

    // The result type, null before binding.
    const GuardType* Type() const { return type; }
    bool IsPlural() const { return plural; }
    // Makes the node plural so that its consumer reads it without the singular rule (the source
    // of a filter, the argument of an aggregate).
    void MarkPlural() { plural = true; }
    // How deep the walks over the tree below this node recurse: 1 for a node without operands,
    // otherwise one more than its deepest operand, except that a chained operand counts as the
    // node's own level. Set by ComputeNesting from the operands' own nesting.
    std::uint32_t Nesting() const { return nesting; }
    void ComputeNesting();
    // The same for a node whose direct sub-nodes are exactly `first` and `second`, without
    // walking them.
    void ComputeNesting(const Expression& first, const Expression& second);
    // The current value, null when there is none.
    const void* Value() const { return value.Object(); }
    bool HasValue() const { return value.HasObject(); }

    // Sets type and plurality and gives the node a storage block of the type's size from
    // `arena`, destroying any current value first.
    void BindResult(const GuardType& resultType, bool isPlural, StackAllocatorBase& arena);
    // Throws BooleanExpressionRequired when the type does not inherit from the registry's
    // boolean type, then SingularExpressionRequired when the node is plural.
    void RequireSingularBoolean() const;

    // Throws the exception of codes 1 to 3 (ArgumentDoesNotExist, ArgumentNotUnique,
    // ValueNotConverted); returns for any other code.
    static void ThrowError(Error error);

protected:
    // Sets type and plurality for a node that passes sub-node values through and so has no
    // storage block of its own.
    void SetResultType(const GuardType& resultType, bool isPlural);
    // The node's storage block, for constructing a value in it.
    void* Storage() const { return value.Storage(); }
    // The storage block now holds a constructed value.
    void HoldStorage() { value.HoldStorage(); }
    // Makes `passed` (a sub-node's value, or a field of this node) the current value.
    void PassValue(const void* passed) { value.SetObject(passed); }
    // Drops the current value, destroying it when it lies in the storage block.
    void ClearValue() { value.Destroy(); }
    // The holder itself, for accessors that construct into it.
    ConstObjectHolder& Holder() { return value; }

private:
    ConstObjectHolder value;
    const GuardType* type = nullptr;
    bool plural = false;
    std::uint32_t nesting = 1;
};

// Sets the content bit of `fingerprint` (the bit that accumulating bytes sets) without changing
// its sum.
void MarkContent(Fingerprinter& fingerprint);

// `expression` as a `Node` when it is one, else null: dynamic_cast for a final node class, by a
// comparison of dynamic types (a node built for every operator of a chain asks it of its left
// operand).
template <class Node>
Node* AsExactly(Expression* expression) {
    static_assert(std::is_final_v<Node>, "only a final class has no other kind of node to match");
    if (expression == nullptr || typeid(*expression) != typeid(Node)) return nullptr;
    return static_cast<Node*>(expression);
}
