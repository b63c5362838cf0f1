// The IEEE exception flags of single floating-point operations. Each function clears the calling
// thread's five exception flags, computes its result (converting an integer operand inside the
// same window) and reads back which flags that computation raised, mapped from the platform's
// FE_* bits onto the bits that floating-point values carry. The operands pass through volatile
// storage so that the compiler can neither fold the computation nor move it out of the window,
// whatever the optimisation level (GCC does not honour FENV_ACCESS).
#pragma once

#include <cstdint>

// The bits of a floating-point value's flags.
namespace FloatingPointFlag {
inline constexpr std::uint32_t inexact = 0x01;
inline constexpr std::uint32_t divisionByZero = 0x02;
inline constexpr std::uint32_t underflow = 0x04;
inline constexpr std::uint32_t overflow = 0x08;
inline constexpr std::uint32_t invalid = 0x10;
} // namespace FloatingPointFlag

enum class FloatingOperation { add, subtract, multiply, divide };

// A computed double and the flags its computation raised.
struct FlaggedDouble {
    double value;
    std::uint32_t raised;
};

// The flags set in the calling thread's environment now, in the bits above; nothing is cleared.
std::uint32_t RaisedFloatingPointFlags();

// left op right.
FlaggedDouble FlaggedOperation(FloatingOperation operation, double left, double right);
// n op x (integerOnLeft) or x op n, the conversion of n included.
FlaggedDouble FlaggedOperation(FloatingOperation operation, std::int64_t n, double x,
                               bool integerOnLeft);
// The conversion of n to double (inexact beyond 53 significant bits).
FlaggedDouble FlaggedConversion(std::int64_t n);
FlaggedDouble FlaggedSqrt(double x);
FlaggedDouble FlaggedLog10(double x);
// log10(|value|) - log10(threshold).
FlaggedDouble FlaggedRelativePlace(double value, double threshold);
