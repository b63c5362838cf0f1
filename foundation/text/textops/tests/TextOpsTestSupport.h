// Helpers shared by the text operation tests: texts in any encoding written as byte strings and
// widened unit by unit, results narrowed back to byte strings for comparison, and offsets of
// result pointers.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A text held for the length of a test. Each byte of the string becomes one unit.
template <class E>
class Text {
public:
    using Unit = typename E::Unit;

    Text(std::string_view bytes) {
        for (char byte : bytes)
            units_.push_back(static_cast<Unit>(static_cast<unsigned char>(byte)));
    }
    Text(std::initializer_list<Unit> units) : units_(units) {}

    UStringRef<E> Ref() const {
        return UStringRef<E>(units_.data(), units_.data() + units_.size());
    }
    operator UStringRef<E>() const { return Ref(); }

private:
    std::vector<Unit> units_;
};

// The units of `text`, each kept to its low byte; for comparing ASCII results with a string.
template <class E>
std::string Narrow(UStringRef<E> text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.SizeInUnits(); ++i)
        bytes.push_back(static_cast<char>(text.begin()[i]));
    return bytes;
}

template <class E>
std::vector<std::string> Narrow(const std::vector<UStringRef<E>>& pieces) {
    std::vector<std::string> narrowed;
    for (const UStringRef<E>& piece : pieces)
        narrowed.push_back(Narrow(piece));
    return narrowed;
}

// The offset of `p` in `text`; the text's length for its end.
template <class E>
std::ptrdiff_t OffsetIn(UStringRef<E> text, const typename E::Unit* p) {
    return p - text.begin();
}

// A view whose begin lies above its end (an inverted view, which every operation takes as empty).
template <class E>
UStringRef<E> Inverted(UStringRef<E> text) {
    return UStringRef<E>(text.end(), text.begin());
}

// The three encodings that most operations exist for.
using UnicodeEncodings = ::testing::Types<UTF8, UTF16, UTF32>;
