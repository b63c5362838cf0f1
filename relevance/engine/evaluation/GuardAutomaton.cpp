// The guard automaton's actions: each builds nodes in the holder's arena from its stacks.
#include "relevance/engine/evaluation/GuardAutomaton.h"

#include "foundation/text/strings/SharedUString.h"
#include "foundation/text/textops/CharPositions.h"
#include "relevance/engine/errors/EngineErrors.h"
#include "relevance/engine/expressions/AndExpression.h"
#include "relevance/engine/expressions/BarExpression.h"
#include "relevance/engine/expressions/BinaryOperatorExpression.h"
#include "relevance/engine/expressions/CastExpression.h"
#include "relevance/engine/expressions/CollectionExpression.h"
#include "relevance/engine/expressions/ComputedPropertyExpression.h"
#include "relevance/engine/expressions/ExistsExpression.h"
#include "relevance/engine/expressions/IfExpression.h"
#include "relevance/engine/expressions/ItemOfExpression.h"
#include "relevance/engine/expressions/LiteralExpressions.h"
#include "relevance/engine/expressions/LogicalNotExpression.h"
#include "relevance/engine/expressions/NumberOfExpression.h"
#include "relevance/engine/expressions/OrExpression.h"
#include "relevance/engine/expressions/PropertyExpression.h"
#include "relevance/engine/expressions/TupleExpression.h"
#include "relevance/engine/expressions/UnaryOperatorExpression.h"
#include "relevance/engine/expressions/WhoseExpression.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"

#include <cstring>
#include <limits>
#include <utility>

namespace {

bool PhraseIs(ConstData phrase, const char* word) {
    return phrase == ConstData(word);
}

} // namespace

void GuardAutomaton::LimitNesting(Expression& node) {
    node.ComputeNesting();
    CheckNesting(node);
}

void GuardAutomaton::CheckNesting(const Expression& node) {
    if (node.Nesting() > maximumNesting) throw ExpressionTooDeeplyNested();
}

GuardAutomaton::~GuardAutomaton() {
    EmptyStacks();
}

void GuardAutomaton::EmptyStacks() {
    expressions.PopAll();
    counts.PopAll();
    operators.PopAll();
    phrases.PopAll();
}

void GuardAutomaton::Reset() {
    EmptyStacks();
    holder.Clear();
}

Expression& GuardAutomaton::PopOperand() {
    Expression* top = expressions.Top();
    expressions.Pop();
    return *top;
}

std::pair<Expression*, Expression*> GuardAutomaton::PopPair() {
    Expression* right = expressions.Top();
    expressions.Pop();
    Expression* left = expressions.Top();
    expressions.Pop();
    return {left, right};
}

void GuardAutomaton::PushInteger(std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        expressions.Push(&CreateLeaf<IntegerExpression>(static_cast<std::int64_t>(value)));
    else
        expressions.Push(&CreateLeaf<NoIntegerExpression>());
}

void GuardAutomaton::PushString(ConstData bytes) {
    // The literal keeps its own copy of the bytes, as written (not normalised).
    const UStringRef<UTF8> text(bytes.begin(), bytes.end());
    SharedUString<UTF8> body(text);
    const auto characters = static_cast<std::uint32_t>(CharLength(text));
    expressions.Push(&CreateLeaf<StringExpression>(std::move(body), characters));
}

void GuardAutomaton::PushPhrase(ConstData phrase) {
    // Phrases point into the arena; at least one byte is taken, also for an empty phrase.
    const std::uint32_t size = phrase.Size() == 0 ? 1 : phrase.Size();
    auto* copy = static_cast<std::uint8_t*>(holder.Arena().Allocate(size));
    if (phrase.Size() != 0) std::memcpy(copy, phrase.begin(), phrase.Size());
    phrases.Push(ConstData(copy, phrase.Size()));
}

void GuardAutomaton::PushBinaryOperator(ExtendedBinaryOperator op) {
    operators.Push(op);
}

void GuardAutomaton::PushIt() {
    expressions.Push(&Create<ItExpression>());
}

void GuardAutomaton::PlainProperty() {
    expressions.Push(nullptr);
    counts.Push(0u);
}

void GuardAutomaton::IndexedProperty() {
    counts.Push(0u);
}

void GuardAutomaton::ComputedProperty() {
    phrases.Push(ConstData());
    counts.Push(0u);
}

void GuardAutomaton::Filter() {
    // The condition goes below the index slot, so that the property can be built over the slot.
    std::swap(expressions.Top(), expressions.Below(1));
    ++counts.Top();
}

Expression& GuardAutomaton::BuildScopedProperty(ConstData phrase, Expression* index,
                                                Expression* object) {
    if (phrase.Size() == 0) {
        if (object == nullptr) return *index;
        // "(inner) of outer": the index slot is evaluated once for each value of the object.
        return Create<ComputedPropertyExpression>(object, index, false);
    }
    if (index == nullptr) {
        if (object == nullptr) {
            Expression& world = CreateLeaf<WorldExpression>();
            return Create<PropertyExpression>(phrase, nullptr, &world);
        }
        if (PhraseIs(phrase, "number")) return Create<NumberOfExpression>(object);
        return Create<PropertyExpression>(phrase, nullptr, object);
    }
    if (object == nullptr) return Create<PropertyExpression>(phrase, index, nullptr);
    if (PhraseIs(phrase, "item") || PhraseIs(phrase, "items"))
        return Create<ItemOfExpression>(PhraseIs(phrase, "items"), index, object);
    // "phrase I of X": the index is evaluated once for each object value, which it keeps.
    Expression& computed = Create<ComputedPropertyExpression>(object, index, true);
    return Create<PropertyExpression>(phrase, &computed, object);
}

void GuardAutomaton::ScopedProperty() {
    const ConstData phrase = phrases.Top();
    phrases.Pop();
    const std::uint32_t filters = counts.Top();
    counts.Pop();
    Expression* object = expressions.Top();
    expressions.Pop();
    Expression* index = expressions.Top();
    ReplaceTop(BuildScopedProperty(phrase, index, object));
    // The filter written last is applied first; the one written first wraps the whole.
    for (std::uint32_t n = 0; n < filters; ++n) {
        Expression& property = PopOperand();
        ReplaceTop(Create<WhoseExpression>(&property, &TopOperand()));
    }
}

void GuardAutomaton::GlobalProperty() {
    // No phrase and no filter: the term (a literal, "(inner)") stands for itself, as building
    // the scoped property would find after pushing and popping its empty slots.
    if (phrases.Top().Size() == 0 && counts.Top() == 0) {
        phrases.Pop();
        counts.Pop();
        return;
    }
    expressions.Push(nullptr);
    ScopedProperty();
}

void GuardAutomaton::CheckExistence() {
    ReplaceTop(Create<ExistsExpression>(&TopOperand()));
}

void GuardAutomaton::CheckNonexistence() {
    CheckExistence();
    UnaryNot();
}

void GuardAutomaton::Cast() {
    const ConstData castName = phrases.Top();
    ReplaceTop(Create<CastExpression>(&TopOperand(), castName));
    phrases.Pop();
}

void GuardAutomaton::ExecuteBinaryOperator() {
    const ExtendedBinaryOperator op = operators.Top();
    // The operands one by one, not as a pair: every operator of a text comes here, and the pair
    // went through memory, read back whole before its halves were written out.
    Expression* right = &PopOperand();
    Expression* left = &PopOperand();
    if (op.reversed) std::swap(left, right);
    expressions.Push(&CreateOver<BinaryOperatorExpression>(left, right, op.id));
    operators.Pop();
    if (op.negated) UnaryNot();
}

void GuardAutomaton::UnaryNot() {
    ReplaceTop(Create<LogicalNotExpression>(&TopOperand()));
}

void GuardAutomaton::UnaryMinus() {
    ReplaceTop(Create<UnaryOperatorExpression>(&TopOperand(), UnaryOperatorID::minus));
}

void GuardAutomaton::BinaryBar() {
    auto [left, right] = PopPair();
    expressions.Push(&Create<BarExpression>(left, right));
}

void GuardAutomaton::BinaryMinus() {
    auto [left, right] = PopPair();
    expressions.Push(&CreateOver<BinaryOperatorExpression>(left, right, BinaryOperatorID::minus));
}

void GuardAutomaton::BinaryAnd() {
    auto [left, right] = PopPair();
    expressions.Push(&CreateOver<AndExpression>(left, right));
}

void GuardAutomaton::BinaryOr() {
    auto [left, right] = PopPair();
    expressions.Push(&CreateOver<OrExpression>(left, right));
}

void GuardAutomaton::MakePair() {
    expressions.Push(&CreateLeaf<WorldExpression>());
    ExtendTuple();
    ExtendTuple();
}

void GuardAutomaton::ExtendTuple() {
    auto [head, tail] = PopPair();
    expressions.Push(&Create<TupleExpression>(head, tail));
}

void GuardAutomaton::Collect() {
    auto [left, right] = PopPair();
    expressions.Push(&Create<CollectionExpression>(left, right));
}

void GuardAutomaton::Choose() {
    Expression& otherwise = PopOperand();
    Expression& then = PopOperand();
    ReplaceTop(Create<IfExpression>(&TopOperand(), &then, &otherwise));
}

void GuardAutomaton::FinishExpression() {
    Expression* root = holder.Root();
    if (root == nullptr) return;
    InspectorAllocatorProvider provider(holder.Arena());
    root->Bind(nullptr, holder.Arena());
}
