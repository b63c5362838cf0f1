// PointersToUint32: an unsigned 32-bit decimal number read from the bytes first .. last (last
// excluded), in a lenient form that answers 0 for anything it cannot read and a strict form that
// reports success. Used for numbers taken from headers, answers, arguments and log records.
#pragma once

#include <cstdint>

// Digits with spaces (0x20) allowed anywhere, before, between or after them ("1 2" is 12). Any
// other byte, or a value above 4294967295, gives 0; so does an empty or all-space range.
std::uint32_t PointersToUint32(const std::uint8_t* first, const std::uint8_t* last);

// Digits only: no sign, no spaces; leading zeros are allowed. True with the value in `out`. A
// non-digit byte or a value above 4294967295 gives false and leaves `out` alone; an empty range
// gives false and sets `out` to 0.
bool PointersToUint32(const std::uint8_t* first, const std::uint8_t* last, std::uint32_t& out);
