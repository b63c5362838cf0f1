// Looking up the name of a weekday or a month in a table of lower-case words. Only the first ten
// bytes of the text are looked at, lower-cased as ASCII (other bytes stay as they are and never
// match); the lower-cased bytes must equal a word of the table exactly.
#pragma once

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/TokenTable.h"

#include <algorithm>
#include <array>
#include <cstdint>

// The value of the table's word for `text`, or null when there is none.
template <class T>
const T* LookUpCalendarName(const TokenTable<T>& table, ConstData text) {
    std::array<std::uint8_t, 10> lowered{};
    const std::uint32_t length = std::min<std::uint32_t>(text.Size(), lowered.size());
    Ascii::LowerCase(ConstData(text.begin(), text.begin() + length),
                     Data(lowered.data(), lowered.data() + length));
    return table.LookFor(ConstData(lowered.data(), lowered.data() + length));
}
