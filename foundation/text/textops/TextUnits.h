// TextUnits: small helpers shared by the text operations. They look at a view as a span of code
// units (an inverted view has none, so no operation ever walks one), cut sub-views that keep the
// encoding tag of the text they come from, pass views to text receivers, and test whether a unit
// of any width is an ASCII member of a byte set (units of 0x80 and above never are).
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/UTextReceiver.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

class TextUnits {
public:
    TextUnits() = delete;

    // The units of `text`; empty for an empty or inverted view.
    template <class E>
    static std::span<const typename E::Unit> Of(UStringRef<E> text) {
        return {text.begin(), text.SizeInUnits()};
    }

    // The view first .. last with the tag of `text`.
    template <class E>
    static UStringRef<E> Slice(UStringRef<E> text, const typename E::Unit* first,
                               const typename E::Unit* last) {
        return UStringRef<E>(text.Encoding(), first, last);
    }

    // Passes the units of `text` to `receiver` as one run.
    template <class E>
    static void Send(UTextReceiver<E>& receiver, UStringRef<E> text) {
        const auto units = Of(text);
        receiver.Receive(ConstArrayOf<typename E::Unit>(units.data(), units.data() + units.size()));
    }

    // A builder's capacity hint for a text of `units` units, clipped to the 32-bit hint.
    static std::uint32_t CapacityHint(std::size_t units) {
        return static_cast<std::uint32_t>(
            std::min<std::size_t>(units, std::numeric_limits<std::uint32_t>::max()));
    }

    // Whether `unit` is below 0x80 and a member of `set`.
    template <class Unit>
    static bool IsAsciiIn(const ByteSet& set, Unit unit) {
        return unit < 0x80 && set.Contains(static_cast<std::uint8_t>(unit));
    }
};
