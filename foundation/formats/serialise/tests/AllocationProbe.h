// Measures the largest single heap allocation made while a piece of code runs. The test program
// that links AllocationProbe.cpp replaces the global operator new and delete with versions that
// record sizes and otherwise use malloc and free.
#pragma once

#include <cstddef>
#include <functional>

namespace AllocationProbe {

// The size of the largest operator new request made by `action`; exceptions of `action` are
// swallowed, since the measure is what a failing read allocated.
std::size_t LargestDuring(const std::function<void()>& action);

} // namespace AllocationProbe
