// ValueNotConverted: the implicit conversion that coerces an expression to a wanted type
// produced no value (error 3 of an evaluation).
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class ValueNotConverted : public DebuggableException {
public:
    ValueNotConverted() = default;
    ValueNotConverted(const ValueNotConverted&) = default;
    ~ValueNotConverted() override;
};
