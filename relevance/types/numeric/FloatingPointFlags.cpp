// Flag capture around single floating-point operations. This file is compiled with -O2 in every
// build, so that the tests of the debug build see the capture as optimised code runs it.
//
// The order inside each window is held by volatile accesses: the operands are read from volatile
// storage after the flags are cleared, and the result is written to volatile storage before the
// flags are read; fenv calls are calls into the C library, and a volatile access cannot move
// across them.
#include "relevance/types/numeric/FloatingPointFlags.h"

#include <cfenv>
#include <cmath>

namespace {

void ClearFlags() {
    std::feclearexcept(FE_ALL_EXCEPT);
}

double Compute(FloatingOperation operation, double left, double right) {
    switch (operation) {
    case FloatingOperation::add:
        return left + right;
    case FloatingOperation::subtract:
        return left - right;
    case FloatingOperation::multiply:
        return left * right;
    case FloatingOperation::divide:
        return left / right;
    }
    return left;
}

FlaggedDouble Finish(const volatile double& result) {
    const std::uint32_t raised = RaisedFloatingPointFlags();
    return FlaggedDouble{result, raised};
}

} // namespace

std::uint32_t RaisedFloatingPointFlags() {
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    std::uint32_t flags = 0;
    if ((raised & FE_INEXACT) != 0) flags |= FloatingPointFlag::inexact;
    if ((raised & FE_DIVBYZERO) != 0) flags |= FloatingPointFlag::divisionByZero;
    if ((raised & FE_UNDERFLOW) != 0) flags |= FloatingPointFlag::underflow;
    if ((raised & FE_OVERFLOW) != 0) flags |= FloatingPointFlag::overflow;
    if ((raised & FE_INVALID) != 0) flags |= FloatingPointFlag::invalid;
    return flags;
}

FlaggedDouble FlaggedOperation(FloatingOperation operation, double left, double right) {
    ClearFlags();
    volatile double a = left;
    volatile double b = right;
    volatile double result = Compute(operation, a, b);
    return Finish(result);
}

FlaggedDouble FlaggedOperation(FloatingOperation operation, std::int64_t n, double x,
                               bool integerOnLeft) {
    ClearFlags();
    volatile std::int64_t whole = n;
    volatile double converted = static_cast<double>(whole);
    volatile double other = x;
    volatile double result =
        integerOnLeft ? Compute(operation, converted, other) : Compute(operation, other, converted);
    return Finish(result);
}

FlaggedDouble FlaggedConversion(std::int64_t n) {
    ClearFlags();
    volatile std::int64_t whole = n;
    volatile double result = static_cast<double>(whole);
    return Finish(result);
}

FlaggedDouble FlaggedSqrt(double x) {
    ClearFlags();
    volatile double operand = x;
    volatile double result = std::sqrt(operand);
    return Finish(result);
}

FlaggedDouble FlaggedLog10(double x) {
    ClearFlags();
    volatile double operand = x;
    volatile double result = std::log10(operand);
    return Finish(result);
}

FlaggedDouble FlaggedRelativePlace(double value, double threshold) {
    ClearFlags();
    volatile double magnitude = std::fabs(value);
    volatile double resolution = threshold;
    volatile double valuePlace = std::log10(magnitude);
    volatile double thresholdPlace = std::log10(resolution);
    volatile double result = valuePlace - thresholdPlace;
    return Finish(result);
}
