// Running over the values of one expression with the singular rule and an arena mark.
#include "relevance/engine/expressions/ExpressionResultLoop.h"

#include "foundation/core/stacks/StackAllocatorBase.h"

ExpressionResultLoopBase::ExpressionResultLoopBase(Expression& expression,
                                                   StackAllocatorBase& arena)
    : expression(expression), arena(arena), mark(arena.Top()) {
    try {
        error = expression.GetFirst();
    } catch (...) {
        arena.ReleaseTo(mark);
        throw;
    }
    if (error == Expression::noError && !expression.IsPlural() && !expression.HasValue())
        error = Expression::argumentDoesNotExist;
}

ExpressionResultLoopBase::~ExpressionResultLoopBase() {
    if (error == Expression::noError && expression.HasValue()) {
        try {
            static_cast<void>(expression.Stop());
        } catch (...) {
            // Cleanup never fails.
        }
    }
    arena.ReleaseTo(mark);
}

ExpressionResultLoopBase& ExpressionResultLoopBase::operator++() {
    error = expression.GetNext();
    if (error == Expression::noError && !expression.IsPlural() && expression.HasValue()) {
        error = expression.Stop();
        if (error == Expression::noError) error = Expression::argumentNotUnique;
    }
    return *this;
}

Expression::Error ExpressionResultLoopBase::Stop() {
    if (error == Expression::noError && expression.HasValue()) return expression.Stop();
    return Expression::noError;
}
