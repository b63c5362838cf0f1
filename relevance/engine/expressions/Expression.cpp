// The shared part of every expression node: result binding, the singular-boolean check, the
// error codes' exceptions, and the default (by value) fingerprinted operations.
#include "relevance/engine/expressions/Expression.h"

#include "foundation/core/stacks/StackAllocatorBase.h"
#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/errors/EngineErrors.h"
#include "relevance/engine/expressions/TentativeValue.h"
#include "relevance/engine/expressions/ValueNotConverted.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/TypeRegistry.h"

#include <algorithm>
#include <array>

namespace {

// A fingerprinter whose sum is 0 and whose only bit is the content bit, built through the
// accumulator's own operations: accumulating nothing sets the content bit and adds the CRC's
// initial value, and nine constants (base-17 digits, 17^9 > 2^32) then bring the sum to 0.
Fingerprinter MakeContentOnly() {
    Fingerprinter content;
    content.Accumulate(ConstData());
    std::uint32_t power = 1;
    for (int i = 0; i < 9; ++i)
        power *= 17u;
    // Nine constants multiply the sum by 17^9 and add the number their digits spell, all modulo
    // 2^32. The number is therefore the negated product: for a sum of 1, `power` is 2623759505 and
    // the remainder 1671207791, which together wrap to 0.
    std::uint32_t remainder = 0u - content.Sum() * power;
    std::array<unsigned char, 9> digits{};
    // Filled from the back so that the most significant digit is accumulated first; a remainder of
    // 35 would end in the digits 2 and 1.
    for (int i = 8; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = static_cast<unsigned char>(remainder % 17u);
        remainder /= 17u;
    }
    for (unsigned char digit : digits)
        content.AccumulateConstant(digit);
    return content;
}

} // namespace

void MarkContent(Fingerprinter& fingerprint) {
    static const Fingerprinter contentOnly = MakeContentOnly();
    fingerprint.Combine(contentOnly);
}

Expression::~Expression() = default;

Expression::Error Expression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                      EvaluationPathWriter&) {
    // Marked before the first step, so that an empty or failing stream is marked too.
    MarkContent(fingerprint);
    const Error error = GetFirst();
    if (error == noError && HasValue()) FingerprintValue(fingerprint);
    return error;
}

// Adds no mark, as there is one per stream. For values 4 and 7, the recorded steps and Fingerprint
// both add the mark, 4, then 7; this order must stay the same in both.
Expression::Error Expression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                     EvaluationPathWriter&) {
    const Error error = GetNext();
    if (error == noError && HasValue()) FingerprintValue(fingerprint);
    return error;
}

Expression::Error Expression::StopWithFingerprint(Fingerprinter&, EvaluationPathWriter&) {
    return Stop();
}

const Expression* Expression::ReferentForIt() const {
    return this;
}

// By default the dependency is unknown, which keeps an enclosing ComputedPropertyExpression out of
// its dependency mode.
bool Expression::DependencyOnItKnown() const {
    return false;
}

void Expression::AddDependencyOnIt(Fingerprinter&) const {}

bool Expression::Fingerprintable() const {
    return type != nullptr && type->Fingerprint() != nullptr;
}

Expression::Error Expression::Fingerprint(Fingerprinter& fingerprint, EvaluationPathReader&) {
    MarkContent(fingerprint);
    // The node's own stream, with the singular rule applied to the node itself.
    TentativeValue self(*this);
    Error error = self.GetFirst();
    while (error == noError && HasValue()) {
        FingerprintValue(fingerprint);
        error = self.GetNext();
    }
    return error;
}

void Expression::Accept(InspectorExpressionVisitor&) const {}

const Expression* Expression::ChainedOperand() const {
    return nullptr;
}

// One more than the deepest operand, except that a chained operand adds no level, because chains
// are walked in a loop. With leaves at 1, "a ; b" is 2, and "a ; b ; c" is still 2: the chained
// left side counts 2 + 0 and c counts 1 + 1. The operands' nesting must be computed beforehand.
void Expression::ComputeNesting() {
    class DeepestOperand : public InspectorExpressionVisitor {
    public:
        explicit DeepestOperand(const Expression& node) : chained(node.ChainedOperand()) {}
        void Visit(const Expression& operand) override {
            const std::uint32_t depth = operand.Nesting() + (&operand == chained ? 0 : 1);
            if (depth > deepest) deepest = depth;
        }
        const Expression* chained;
        std::uint32_t deepest = 1;
    } visitor(*this);
    Accept(visitor);
    nesting = visitor.deepest;
}

// The same rule for a node whose two operands are at hand, without a visitor.
void Expression::ComputeNesting(const Expression& first, const Expression& second) {
    const Expression* chained = ChainedOperand();
    const auto depth = [chained](const Expression& operand) {
        return operand.Nesting() + (&operand == chained ? 0 : 1);
    };
    nesting = std::max({std::uint32_t{1}, depth(first), depth(second)});
}

std::vector<const Expression*> Expression::GetLeaf() const {
    return {};
}

// Adds nothing when the node is unbound, has no value, or has a type without a fingerprint
// function.
void Expression::FingerprintValue(Fingerprinter& fingerprint) const {
    if (type != nullptr && type->Fingerprint() != nullptr && HasValue())
        type->Fingerprint()(fingerprint, Value());
}

// For nodes that hold a value of their own: the arena supplies storage of the type's size. Nodes
// that pass values through call SetResultType alone.
void Expression::BindResult(const GuardType& resultType, bool isPlural, StackAllocatorBase& arena) {
    SetResultType(resultType, isPlural);
    value.Bind(resultType.Destructor(), arena, resultType.ValueSize());
}

void Expression::SetResultType(const GuardType& resultType, bool isPlural) {
    type = &resultType;
    plural = isPlural;
}

// Types derived from boolean are accepted. The type is checked before plurality, so a plural
// non-boolean reports BooleanExpressionRequired.
void Expression::RequireSingularBoolean() const {
    const GuardType* boolean = GetEngineContext().GetTypeRegistry().BooleanType();
    if (type == nullptr || boolean == nullptr || !type->InheritsFrom(*boolean))
        throw BooleanExpressionRequired();
    if (plural) throw SingularExpressionRequired();
}

void Expression::ThrowError(Error error) {
    switch (error) {
    case argumentDoesNotExist:
        throw ArgumentDoesNotExist();
    case argumentNotUnique:
        throw ArgumentNotUnique();
    case valueNotConverted:
        throw ValueNotConverted();
    // noError and codes without an exception return normally, so a caller cannot count on this
    // call to throw.
    default:
        return;
    }
}
