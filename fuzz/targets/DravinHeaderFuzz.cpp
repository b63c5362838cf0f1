// Fuzz target: arbitrary bytes as the header of a content message, searched for a field by the
// content-message reader's field finder, first for a name the first byte picks, then walking
// every field with an empty name as the inspectors do. Every view it gives back must lie inside
// the message (a value may be the one space that a folded line break reads as), a hit must leave
// a shorter rest, and the walk must end.
#include "agent/sites/content/DravinReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool Inside(ConstData view, ConstData message) {
    return view.Size() == 0 || (view.begin() >= message.begin() && view.end() <= message.end());
}

// A value is a piece of the message, or the one space that stands for a folded line break.
bool ValueInside(ConstData value, ConstData message) {
    return Inside(value, message) || (value.Size() == 1 && *value.begin() == ' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData input(data, size);
    static const char* const names[] = {"subject", "X-Dravin-ID", "a", ""};
    const char* wanted = names[size ? data[0] % 4 : 0];

    ConstData message = input;
    ConstData name(wanted, std::char_traits<char>::length(wanted));
    ConstData value, rest;
    const bool found = DRGetDravinHeader(message, name, value, rest);
    Require(ValueInside(value, input) && Inside(rest, input));
    if (found) Require(rest.Size() < input.Size() && rest.end() == input.end());

    // Walk every field: each hit moves on, so the walk ends within one step per byte.
    ConstData remaining = input;
    for (std::size_t steps = 0;; ++steps) {
        Require(steps <= size);
        ConstData any, anyValue, next;
        if (!DRGetDravinHeader(remaining, any, anyValue, next)) break;
        Require(Inside(any, input) && ValueInside(anyValue, input) && Inside(next, input));
        Require(next.Size() < remaining.Size());
        remaining = next;
    }
    return 0;
}
