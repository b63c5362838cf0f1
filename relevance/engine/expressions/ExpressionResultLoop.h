// ExpressionResultLoopBase: runs over the values of one expression, applying the singular rule
// when the expression is singular (no value is error 1, a second value is error 2), and gives
// back to the arena, when it ends, everything allocated while it ran.
//
//   for (ExpressionResultLoop<std::uint8_t> loop(condition, arena); loop.More(); ++loop) ...
#pragma once

#include "relevance/engine/expressions/Expression.h"

class StackAllocatorBase;

class ExpressionResultLoopBase {
public:
    using Error = Expression::Error;

    // Takes the expression's first value.
    ExpressionResultLoopBase(Expression& expression, StackAllocatorBase& arena);
    // Stops an expression that still holds a value (discarding what that throws) and releases
    // the arena to where it was when the loop began.
    ~ExpressionResultLoopBase();
    ExpressionResultLoopBase(const ExpressionResultLoopBase&) = delete;
    ExpressionResultLoopBase& operator=(const ExpressionResultLoopBase&) = delete;

    // Takes the next value.
    ExpressionResultLoopBase& operator++();
    // Abandons the loop: stops the expression when no error occurred and it holds a value.
    Error Stop();

    // The last error (0 none).
    Error GetError() const { return error; }
    // Whether the loop is on a value: no error and a current value.
    bool More() const { return error == Expression::noError && expression.HasValue(); }
    const void* Value() const { return expression.Value(); }

private:
    Expression& expression;
    StackAllocatorBase& arena;
    const void* mark;
    Error error = Expression::noError;
};

// The loop with typed access to the values.
template <class T>
class ExpressionResultLoop : public ExpressionResultLoopBase {
public:
    using ExpressionResultLoopBase::ExpressionResultLoopBase;
    const T& operator*() const { return *static_cast<const T*>(Value()); }
};
