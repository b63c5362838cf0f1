// Bars: the left side's value, or the right side's when the left side fails. The failures of the
// left side's first evaluation are discarded, except an interruption, which stops the whole
// evaluation and so passes out.
#include "relevance/engine/expressions/BarExpression.h"

#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/expressions/InspectorInterruption.h"
#include "relevance/engine/expressions/OperandSteps.h"
#include "relevance/engine/expressions/TentativeValue.h"

bool BarExpression::TakeLeft() {
    try {
        TentativeValue leftValue(*left);
        if (leftValue.GetFirst() != noError) return false;
        leftValue.Release();
        PassValue(leftValue.Value());
        return true;
    } catch (const InspectorInterruption&) {
        throw;
    } catch (...) {
        // The left side has failed; its nodes released what they held as the exception left.
        return false;
    }
}

Expression::Error BarExpression::GetFirst() {
    ClearValue();
    if (TakeLeft()) return noError;
    TentativeValue rightValue(*right);
    const Error error = rightValue.GetFirst();
    if (error != noError) return error;
    rightValue.Release();
    PassValue(rightValue.Value());
    return noError;
}

Expression::Error BarExpression::GetNext() {
    return Stop();
}

Expression::Error BarExpression::Stop() {
    ClearValue();
    return StopHeldOperand(HeldSide(*left, *right));
}

bool BarExpression::DependencyOnItKnown() const {
    return left->DependencyOnItKnown() && right->DependencyOnItKnown();
}

void BarExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    left->AddDependencyOnIt(fingerprint);
    right->AddDependencyOnIt(fingerprint);
}

void BarExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    left->Bind(referentForIt, arena);
    if (left->IsPlural()) throw SingularExpressionRequired();
    right->Bind(referentForIt, arena);
    if (right->IsPlural()) throw SingularExpressionRequired();
    SetResultType(CommonTypeOfSides(*left, *right), false);
}

bool BarExpression::StateIsValid() const {
    return left->StateIsValid() && right->StateIsValid() &&
           !(left->HasValue() && right->HasValue()) &&
           HasValue() == (left->HasValue() || right->HasValue());
}

void BarExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*left);
    visitor.Visit(*right);
}

std::vector<const Expression*> BarExpression::GetLeaf() const {
    return {left, right};
}
