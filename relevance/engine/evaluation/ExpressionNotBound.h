// A query, coercion or value call on an expression whose text has not been ended (or whose
// parse failed): the call is refused instead of reading an unbound tree.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class ExpressionNotBound : public DebuggableException {
public:
    ExpressionNotBound() = default;
    ExpressionNotBound(const ExpressionNotBound&) = default;
    ~ExpressionNotBound() override;
};
