// BinaryOperatorID: the registry's numbers of the binary operators, with their names and
// symbols. Relations written with "!=", ">", ">=" and the negated phrases have no numbers of
// their own: the parser hands them on as one of these with the reversed and negated flags of an
// ExtendedBinaryOperator.
#pragma once

#include <cstdint>

class BinaryOperatorID {
public:
    enum Value : std::uint32_t {
        plus = 0,
        minus = 1,
        times = 2,
        divide = 3,
        mod = 4,
        concatenate = 5,
        equal = 6,
        lessThan = 7,
        lessThanOrEqual = 8,
        startsWith = 9,
        endsWith = 10,
        contains = 11,
    };
    // The number of operator ids (0 .. count - 1).
    static constexpr std::uint32_t count = 12;

    constexpr BinaryOperatorID(Value value) : value(value) {}
    constexpr operator Value() const { return value; }

    // "plus", "minus", "times", "divide", "mod", "concatenate", "equal", "less than",
    // "less than or equal", "starts with", "ends with", "contains".
    constexpr const char* Name() const { return value < count ? names[value] : ""; }
    // "+", "-", "*", "/", "%", "&", "=", "<", "<=", and the names of the last three.
    constexpr const char* Symbol() const { return value < count ? symbols[value] : ""; }

private:
    static constexpr const char* names[count] = {"plus",        "minus",     "times",
                                                 "divide",      "mod",       "concatenate",
                                                 "equal",       "less than", "less than or equal",
                                                 "starts with", "ends with", "contains"};
    static constexpr const char* symbols[count] = {
        "+", "-", "*", "/", "%", "&", "=", "<", "<=", "starts with", "ends with", "contains"};

    Value value;
};
