// "numeric value" of a string.
#include "relevance/inspectors/strings/NumericValue.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

bool IsDigit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

} // namespace

integer numeric_value_of(const inspector_string& text) {
    const std::uint8_t* const end = text.End();
    const std::uint8_t* byte = std::find_if(text.begin(), end, IsDigit);
    if (byte == end) throw NoSuchObject();
    constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; byte != end && IsDigit(*byte); ++byte) {
        const int digit = *byte - '0';
        if (value > (greatest - digit) / 10) throw NoSuchObject();
        value = value * 10 + digit;
    }
    return integer(value);
}

namespace {

const Property<inspector_string, integer> numericValue("numeric value", "numeric values",
                                                       &numeric_value_of, DependsOnlyOnParameters);

} // namespace
