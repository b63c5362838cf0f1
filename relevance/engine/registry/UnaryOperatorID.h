// UnaryOperatorID: the registry's numbers of the unary operators. There is one, "minus" ("-").
#pragma once

#include <cstdint>

class UnaryOperatorID {
public:
    enum Value : std::uint32_t {
        minus = 0,
    };
    // The number of operator ids (0 .. count - 1).
    static constexpr std::uint32_t count = 1;

    constexpr UnaryOperatorID(Value value) : value(value) {}
    constexpr operator Value() const { return value; }

    constexpr const char* Name() const { return value == minus ? "minus" : ""; }
    constexpr const char* Symbol() const { return value == minus ? "-" : ""; }

private:
    Value value;
};
