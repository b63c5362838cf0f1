// month_count: the relevance "number of months", a signed whole number of calendar months, the
// step by which the calendar types move in whole months. Its arithmetic is the integer
// arithmetic on the counts, so nothing wraps: overflow, a zero divisor and negating the least
// count throw NoSuchObject; division rounds toward negative infinity and the remainder takes the
// sign of the divisor.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

class month_count {
public:
    static constexpr const char* inspectorTypeName = "number of months";

    constexpr month_count() = default;
    constexpr explicit month_count(integer months) : months(months) {}

    constexpr integer Count() const { return months; }

private:
    integer months;
};

static_assert(sizeof(month_count) == sizeof(std::int64_t),
              "the engine stores a number of months as 64 bits");

month_count OneMonth();
month_count OneYear();

boolean operator==(const month_count& a, const month_count& b);
boolean operator<(const month_count& a, const month_count& b);
boolean operator<=(const month_count& a, const month_count& b);

month_count operator-(const month_count& a);
month_count operator+(const month_count& a, const month_count& b);
month_count operator-(const month_count& a, const month_count& b);
month_count operator*(const integer& n, const month_count& a);
month_count operator*(const month_count& a, const integer& n);
integer operator/(const month_count& a, const month_count& b);
month_count operator/(const month_count& a, const integer& n);
month_count operator%(const month_count& a, const month_count& b);

// "1 years, 1 months", "0 months", "2 years", "-1 years, 2 months": no singular forms, the sign
// before the whole text.
inspector_string MonthCountAsString(const month_count& count);

// The count's fingerprint as an integer.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const month_count& count);
