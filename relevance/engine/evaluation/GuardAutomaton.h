// GuardAutomaton: the semantic actions of the relevance parser. The parser works in reverse
// Polish order; the automaton keeps four working stacks (filter counts, phrases, pending binary
// operators and operand nodes), builds expression nodes in the arena of the ExpressionHolder it
// serves, and binds the finished tree when the text ends. It decides the shape of every node:
// which phrase becomes a property of the world or of an object, an indexed property, an item of a
// tuple, a count, a filter, a cast or an operator.
//
// The stacks keep their first entries inside the automaton and grow onto the heap; they never
// overflow. Every node created is registered with the holder, which destroys it later.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/stacks/FlatStack.h"
#include "relevance/engine/expressions/ExpressionHolder.h"
#include "relevance/engine/syntax/ExtendedBinaryOperator.h"
#include "relevance/engine/syntax/GuardRPNSemantics.h"

#include <cstdint>
#include <utility>

class GuardAutomaton final : public GuardRPNSemantics {
public:
    // The deepest nesting that an expression may have (Expression::Nesting): every walk over a
    // tree this deep stays well inside the smallest stack the agent gives a thread (512 KiB),
    // also in a build with AddressSanitizer. Chains of one operator and runs of unary operators
    // nest no deeper however long they are.
    static constexpr std::uint32_t maximumNesting = 500;

    explicit GuardAutomaton(ExpressionHolder& holder) : holder(holder) {}
    ~GuardAutomaton() override;
    GuardAutomaton(const GuardAutomaton&) = delete;
    GuardAutomaton& operator=(const GuardAutomaton&) = delete;

    void Reset() override;

    void PushInteger(std::uint64_t value) override;
    void PushString(ConstData bytes) override;
    void PushPhrase(ConstData phrase) override;
    void PushBinaryOperator(ExtendedBinaryOperator op) override;
    void PushIt() override;

    void IndexedProperty() override;
    void ComputedProperty() override;
    void PlainProperty() override;
    void Filter() override;
    void ScopedProperty() override;
    void GlobalProperty() override;
    void CheckExistence() override;
    void CheckNonexistence() override;
    void Cast() override;
    void ExecuteBinaryOperator() override;
    void UnaryNot() override;
    void UnaryMinus() override;
    void BinaryBar() override;
    void BinaryMinus() override;
    void BinaryAnd() override;
    void BinaryOr() override;
    void MakePair() override;
    void ExtendTuple() override;
    void Collect() override;
    void Choose() override;
    void FinishExpression() override;

    // The operand stack's depth (the root after a complete parse), for tests.
    std::uint32_t OperandCount() const { return static_cast<std::uint32_t>(expressions.Count()); }

private:
    // Places a node in the arena and registers it; the arena goes back to before the node when
    // its constructor throws.
    // Throws ExpressionTooDeeplyNested when the new node nests deeper than the limit; the node
    // stays registered and goes with the holder.
    template <class T, class... Arguments>
    T& Create(Arguments&&... arguments) {
        T& node = CreateLeaf<T>(std::forward<Arguments>(arguments)...);
        LimitNesting(node);
        return node;
    }
    // Create for a node of two operands, which are its only direct sub-nodes.
    template <class T, class... Arguments>
    T& CreateOver(Expression* left, Expression* right, Arguments&&... arguments) {
        T& node = CreateLeaf<T>(left, right, std::forward<Arguments>(arguments)...);
        node.ComputeNesting(*left, *right);
        CheckNesting(node);
        return node;
    }
    // Create for a node without operands (a literal, the world): it nests one level, within any
    // limit, so its nesting is not walked.
    template <class T, class... Arguments>
    T& CreateLeaf(Arguments&&... arguments) {
        static_assert(maximumNesting >= 1);
        const void* mark = holder.Arena().Top();
        try {
            return holder.Create<T>(std::forward<Arguments>(arguments)...);
        } catch (...) {
            holder.Arena().ReleaseTo(mark);
            throw;
        }
    }
    static void LimitNesting(Expression& node);
    // Throws ExpressionTooDeeplyNested when the node's nesting is past the limit.
    static void CheckNesting(const Expression& node);

    Expression& PopOperand();
    Expression& TopOperand() const { return *expressions.Top(); }
    void ReplaceTop(Expression& node) { expressions.Top() = &node; }
    // Pops the two top operands (left below right).
    std::pair<Expression*, Expression*> PopPair();
    Expression& BuildScopedProperty(ConstData phrase, Expression* index, Expression* object);
    void EmptyStacks();

    // Plain values, one run each: the parser's actions push and pop them for every term.
    FlatStack<std::uint32_t, 20> counts;
    FlatStack<ConstData, 60> phrases;
    FlatStack<ExtendedBinaryOperator, 20> operators;
    FlatStack<Expression*, 40> expressions;
    ExpressionHolder& holder;
};
