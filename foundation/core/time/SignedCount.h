// SignedCount: an integer of any width and signedness split into a direction and an unsigned
// magnitude. The calendar types take counts of days or seconds of any integer type through it, so
// that one overload serves them all and the most negative value needs no special case.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

struct SignedCount {
    bool negative = false;
    std::uint64_t magnitude = 0;

    template <std::integral N>
    static constexpr SignedCount Of(N n) {
        if constexpr (std::is_signed_v<N>) {
            // Negated in unsigned arithmetic: exact even for the most negative value.
            if (n < 0) return {true, std::uint64_t{0} - static_cast<std::uint64_t>(n)};
        }
        return {false, static_cast<std::uint64_t>(n)};
    }

    constexpr SignedCount operator-() const { return {!negative, magnitude}; }
};
