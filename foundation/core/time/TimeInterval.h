// TimeInterval: a duration, a signed 64-bit count of microseconds, with the arithmetic shared by
// durations and instants. Sums, differences and products wrap silently on overflow: they are done
// on the unsigned representation, so an overflow never becomes undefined behaviour.
#pragma once

#include <compare>
#include <cstdint>
#include <limits>

// Two's-complement wrapping arithmetic on 64-bit counts.
constexpr std::int64_t WrappingAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t WrappingSubtract(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr std::int64_t WrappingMultiply(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

class TimeInterval {
public:
    constexpr TimeInterval() = default;
    constexpr explicit TimeInterval(std::int64_t microseconds) : count_(microseconds) {}

    constexpr std::int64_t Microseconds() const { return count_; }

    static constexpr TimeInterval Zero() { return TimeInterval(0); }
    static constexpr TimeInterval Millisecond() { return TimeInterval(1000); }
    static constexpr TimeInterval Second() { return TimeInterval(1000000); }
    static constexpr TimeInterval Minute() { return TimeInterval(60000000); }
    static constexpr TimeInterval Day() { return TimeInterval(86400000000LL); }
    // 365 days.
    static constexpr TimeInterval Year() { return TimeInterval(31536000000000LL); }
    static constexpr TimeInterval Greatest() {
        return TimeInterval(std::numeric_limits<std::int64_t>::max());
    }

    friend constexpr auto operator<=>(TimeInterval, TimeInterval) = default;

    constexpr TimeInterval& operator+=(TimeInterval other) {
        count_ = WrappingAdd(count_, other.count_);
        return *this;
    }
    constexpr TimeInterval& operator-=(TimeInterval other) {
        count_ = WrappingSubtract(count_, other.count_);
        return *this;
    }
    constexpr TimeInterval& operator*=(long long factor) {
        count_ = WrappingMultiply(count_, factor);
        return *this;
    }

private:
    std::int64_t count_ = 0;
};

constexpr TimeInterval operator+(TimeInterval a, TimeInterval b) {
    return a += b;
}
constexpr TimeInterval operator-(TimeInterval a, TimeInterval b) {
    return a -= b;
}
// Negating the most negative interval gives it back (wrapping).
constexpr TimeInterval operator-(TimeInterval a) {
    return TimeInterval() - a;
}
constexpr TimeInterval operator*(TimeInterval a, long long factor) {
    return a *= factor;
}
constexpr TimeInterval operator*(long long factor, TimeInterval a) {
    return a *= factor;
}
