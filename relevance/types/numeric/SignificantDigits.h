// "significant digits N of V": an integer or a frequency rounded to its first N decimal digits,
// the digits after them set to zero.
#pragma once

#include "relevance/types/core/Integer.h"
#include "relevance/types/numeric/Hertz.h"

#include <cstdint>

// v rounded to its first n decimal digits, half away from zero as decided by the first dropped
// digit alone (1250 -> 1300, 1249 -> 1200 for n = 2; 996 -> 1000; n = 0 keeps no digit: 678 ->
// 1000, 123 -> 0). v is unchanged when it has at most n digits. Throws NoSuchObject for n above
// 4294967295, for the least integer (its magnitude is no integer) and when the rounded value is
// outside the integer range.
integer SigDigitsI_of(std::uint64_t n, const integer& v);
// The same on the frequency's count of hertz.
hertz SigDigitsH_of(std::uint64_t n, const hertz& v);
