// ExtendedBinaryOperator: a binary operator as a relevance text writes it: the operator's id and
// two flags. Reversed: the text's right operand is the operator's left one ("a > b" is
// "b < a"). Negated: the operator's result is negated ("a != b" is "not (a = b)").
#pragma once

#include "relevance/engine/syntax/BinaryOperatorID.h"

#include <cstdint>

struct ExtendedBinaryOperator {
    BinaryOperatorID id = BinaryOperatorID::plus;
    bool reversed = false;
    bool negated = false;

    friend constexpr bool operator==(const ExtendedBinaryOperator&,
                                     const ExtendedBinaryOperator&) = default;
};
