// Overflow predicates: whether the exact result of an integer addition, subtraction or
// multiplication fits its result type, answered before the operation is done and without ever
// computing an overflowing value. CanAdd, CanSubtract and CanMultiply take two operands of one
// type; the mixed variants take a signed and an unsigned operand of the same width and name the
// result type in their suffix (CanAddSigned: the result is the signed type).
//
// The second operand of each predicate is not used to deduce the type, so `CanAdd(total, 1)`
// reads as "can `total` grow by one". None of the predicates fails.
#pragma once

#include <concepts>
#include <limits>
#include <type_traits>

template <class T>
concept CheckedInteger = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool>;

template <class S>
concept CheckedSigned = CheckedInteger<S> && std::is_signed_v<S>;

template <class U>
concept CheckedUnsigned = CheckedInteger<U> && std::is_unsigned_v<U>;

namespace IntegerOverflowDetail {

// x - y modulo 2^bits of U, safe for the narrow types that promote to int.
template <CheckedUnsigned U>
constexpr U WrappingDifference(U x, U y) {
    return static_cast<U>(x - y);
}

// The magnitude of a signed value as its unsigned twin; exact for the most negative value too.
template <CheckedSigned S>
constexpr std::make_unsigned_t<S> Magnitude(S value) {
    using U = std::make_unsigned_t<S>;
    return value < 0 ? WrappingDifference(U{0}, static_cast<U>(value)) : static_cast<U>(value);
}

} // namespace IntegerOverflowDetail

// a + b fits T.
template <CheckedInteger T>
constexpr bool CanAdd(T a, std::type_identity_t<T> b) {
    constexpr T max = std::numeric_limits<T>::max();
    constexpr T min = std::numeric_limits<T>::min();
    if constexpr (std::is_unsigned_v<T>) {
        return b <= static_cast<T>(max - a);
    } else {
        return a >= 0 ? b <= max - a : b >= min - a;
    }
}

// a - b fits T.
template <CheckedInteger T>
constexpr bool CanSubtract(T a, std::type_identity_t<T> b) {
    constexpr T max = std::numeric_limits<T>::max();
    constexpr T min = std::numeric_limits<T>::min();
    if constexpr (std::is_unsigned_v<T>) {
        return a >= b;
    } else {
        return a >= 0 ? b >= a - max : b <= a - min;
    }
}

// a * b fits T.
template <CheckedInteger T>
constexpr bool CanMultiply(T a, std::type_identity_t<T> b) {
    constexpr T max = std::numeric_limits<T>::max();
    constexpr T min = std::numeric_limits<T>::min();
    if (a == 0) return true;
    if constexpr (std::is_unsigned_v<T>) {
        return b <= max / a;
    } else {
        if (a == -1) return b != min;
        if (a > 0) return b > 0 ? b <= max / a : b >= min / a;
        return b > 0 ? b <= min / a : b >= max / a;
    }
}

// a + 1 does not fit T: a is T's maximum.
template <CheckedInteger T>
constexpr bool CanOverflowWithAdd(T a) {
    return a == std::numeric_limits<T>::max();
}

// Signed a plus unsigned b fits the signed type.
template <CheckedSigned S>
constexpr bool CanAddSigned(S a, std::make_unsigned_t<S> b) {
    using U = std::make_unsigned_t<S>;
    // max - a lies in 0 .. 2^bits - 1 for every a, so the unsigned difference is exact.
    return b <= IntegerOverflowDetail::WrappingDifference(
                    static_cast<U>(std::numeric_limits<S>::max()), static_cast<U>(a));
}

// Signed a plus unsigned b fits the unsigned type.
template <CheckedSigned S>
constexpr bool CanAddUnsigned(S a, std::make_unsigned_t<S> b) {
    using U = std::make_unsigned_t<S>;
    if (a < 0) return b >= IntegerOverflowDetail::Magnitude(a);
    return b <= static_cast<U>(std::numeric_limits<U>::max() - static_cast<U>(a));
}

// Signed a minus unsigned b fits the signed type.
template <CheckedSigned S>
constexpr bool CanSubtractSigned(S a, std::make_unsigned_t<S> b) {
    using U = std::make_unsigned_t<S>;
    // a - min lies in 0 .. 2^bits - 1 for every a.
    return b <= IntegerOverflowDetail::WrappingDifference(
                    static_cast<U>(a), static_cast<U>(std::numeric_limits<S>::min()));
}

// Unsigned a minus signed b fits the signed type.
template <CheckedUnsigned U>
constexpr bool CanSubtractSigned(U a, std::make_signed_t<U> b) {
    using S = std::make_signed_t<U>;
    constexpr U max = static_cast<U>(std::numeric_limits<S>::max());
    // A non-negative b can only take the difference below zero, never below -max.
    if (b >= 0) return a < static_cast<U>(b) || static_cast<U>(a - static_cast<U>(b)) <= max;
    const U magnitude = IntegerOverflowDetail::Magnitude(b);
    return magnitude <= max && a <= static_cast<U>(max - magnitude);
}

// Unsigned a minus unsigned b fits the signed type of their width.
template <CheckedUnsigned U>
constexpr bool CanSubtractSigned(U a, std::type_identity_t<U> b) {
    constexpr U max = static_cast<U>(std::numeric_limits<std::make_signed_t<U>>::max());
    if (a >= b) return static_cast<U>(a - b) <= max;
    // The difference is negative; the signed type reaches down to -(max + 1).
    return static_cast<U>(static_cast<U>(b - a) - 1U) <= max;
}

// Signed a minus unsigned b fits the unsigned type.
template <CheckedSigned S>
constexpr bool CanSubtractUnsigned(S a, std::make_unsigned_t<S> b) {
    using U = std::make_unsigned_t<S>;
    return a >= 0 && static_cast<U>(a) >= b;
}

// Unsigned a minus signed b fits the unsigned type.
template <CheckedUnsigned U>
constexpr bool CanSubtractUnsigned(U a, std::make_signed_t<U> b) {
    if (b >= 0) return a >= static_cast<U>(b);
    return a <= static_cast<U>(std::numeric_limits<U>::max() - IntegerOverflowDetail::Magnitude(b));
}
