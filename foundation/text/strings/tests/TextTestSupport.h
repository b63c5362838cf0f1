// Helpers shared by the string tests: texts of a given number of units in any encoding, reading
// a string back as a standard vector, and checking the message of an out-of-range error.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// `count` units cycling through 'a'..'z', so that any misplaced unit shows in a comparison.
template <class E>
std::vector<typename E::Unit> Units(std::size_t count, char first = 'a') {
    std::vector<typename E::Unit> units(count);
    for (std::size_t i = 0; i < count; ++i)
        units[i] = static_cast<typename E::Unit>('a' + (first - 'a' + i) % 26);
    return units;
}

template <class E>
UStringRef<E> View(const std::vector<typename E::Unit>& units) {
    return UStringRef<E>(units.data(), units.data() + units.size());
}

// The units a view shows.
template <class E>
std::vector<typename E::Unit> Contents(UStringRef<E> text) {
    return std::vector<typename E::Unit>(text.begin(), text.begin() + text.SizeInUnits());
}

// A pointer `units` units away from `p`, made without pointer arithmetic outside an array.
template <class Unit>
const Unit* Shifted(const Unit* p, std::ptrdiff_t units) {
    return reinterpret_cast<const Unit*>(reinterpret_cast<std::intptr_t>(p) +
                                         units * static_cast<std::ptrdiff_t>(sizeof(Unit)));
}

inline std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

// Runs `action` and checks that it throws std::out_of_range with exactly `message`.
template <class Action>
void ExpectOutOfRange(Action&& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "expected std::out_of_range \"" << message << "\"";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}
