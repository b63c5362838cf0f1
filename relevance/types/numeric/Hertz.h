// hertz: the relevance "hertz", a frequency as one signed 64-bit count of hertz (a processor's
// clock rate, for example). Its arithmetic is the integer arithmetic on the counts, so it never
// wraps: a result outside the 64-bit range, a zero divisor and negating (or taking the absolute
// value of) the least count throw NoSuchObject; division rounds toward negative infinity and the
// remainder takes the sign of the divisor.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

class hertz {
public:
    static constexpr const char* inspectorTypeName = "hertz";

    constexpr hertz() = default;
    // The count itself, unscaled.
    constexpr explicit hertz(const integer& count) : count(count.Value()) {}
    constexpr explicit hertz(std::int64_t count) : count(count) {}

    constexpr std::int64_t Hertz() const { return count; }
    // The count as a relevance integer, for arithmetic by the integer operators.
    constexpr integer Count() const { return integer(count); }

    static const hertz zero;
    static const hertz one;
    static const hertz kilohz;
    static const hertz megahz;
    static const hertz gigahz;

private:
    std::int64_t count = 0;
};

static_assert(sizeof(hertz) == sizeof(std::int64_t), "the engine stores a frequency as 64 bits");

hertz hertz_of();
hertz kilohz_of();
hertz megahz_of();
hertz gigahz_of();
hertz greatest_hertz_of();
hertz least_hertz_of();

boolean operator==(const hertz& a, const hertz& b);
boolean operator<(const hertz& a, const hertz& b);
boolean operator<=(const hertz& a, const hertz& b);

hertz operator-(const hertz& a);
hertz operator+(const hertz& a, const hertz& b);
hertz operator-(const hertz& a, const hertz& b);
hertz operator*(const hertz& a, const integer& n);
hertz operator*(const integer& n, const hertz& a);
// The floored quotient of the counts.
integer operator/(const hertz& a, const hertz& b);
hertz operator/(const hertz& a, const integer& n);
// a - floor(a / b) * b: zero or the sign of b.
hertz operator%(const hertz& a, const hertz& b);
hertz absolute_value_of(const hertz& a);

// The count in decimal, "-" before a negative count, then " hertz": "1000000000 hertz". No
// scaling to larger units.
inspector_string AsString(const hertz& frequency);

// Adds the count's eight bytes, as for an integer.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const hertz& frequency);
