// UStringRef<E>: a non-owning view (begin, end) of text in the encoding E. Never owns, never
// NUL-terminated. A view whose begin is not below its end is the empty text. A view of text in a
// named character set also carries the tag value (the set's name).
#pragma once

#include "foundation/core/textview/EncodingTags.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

template <class E>
class UStringRef {
public:
    using Unit = typename E::Unit;

    constexpr UStringRef() = default;
    constexpr UStringRef(const Unit* begin, const Unit* end) : begin_(begin), end_(end) {}
    constexpr UStringRef(const E& tag, const Unit* begin, const Unit* end)
        : tag_(tag), begin_(begin), end_(end) {}

    constexpr const Unit* begin() const { return begin_; }
    constexpr const Unit* end() const { return end_; }
    constexpr std::size_t SizeInUnits() const {
        return begin_ < end_ ? static_cast<std::size_t>(end_ - begin_) : 0;
    }
    constexpr bool IsEmpty() const { return !(begin_ < end_); }
    constexpr const E& Encoding() const { return tag_; }

    // Units from .. to when from <= to <= length; otherwise the empty view. Searching, comparing
    // and the other text operations are free functions (foundation/text/textops).
    constexpr UStringRef Middle(std::size_t from, std::size_t to) const {
        return from <= to && to <= SizeInUnits() ? UStringRef(tag_, begin_ + from, begin_ + to)
                                                 : UStringRef();
    }

private:
    [[no_unique_address]] E tag_{};
    const Unit* begin_ = nullptr;
    const Unit* end_ = nullptr;
};

// The view of a string literal of N bytes including its terminator, covering the first N-1.
template <std::size_t N>
UStringRef<UTF8> U8(const char (&literal)[N]) {
    auto begin = reinterpret_cast<const UTF8::Unit*>(literal);
    return UStringRef<UTF8>(begin, begin + N - 1);
}

// Views of NUL-terminated and standard strings, and copies of views into standard strings.
template <class To>
To EncodingCast(const char* text);

template <>
inline UStringRef<UTF8> EncodingCast<UStringRef<UTF8>>(const char* text) {
    if (!text) return {};
    auto begin = reinterpret_cast<const UTF8::Unit*>(text);
    return UStringRef<UTF8>(begin, begin + std::strlen(text));
}

template <>
inline UStringRef<Local8Bit> EncodingCast<UStringRef<Local8Bit>>(const char* text) {
    if (!text) return {};
    return UStringRef<Local8Bit>(text, text + std::strlen(text));
}

template <class To>
To EncodingCast(const std::string& text);

template <>
inline UStringRef<UTF8> EncodingCast<UStringRef<UTF8>>(const std::string& text) {
    auto begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

template <>
inline UStringRef<Local8Bit> EncodingCast<UStringRef<Local8Bit>>(const std::string& text) {
    return UStringRef<Local8Bit>(text.data(), text.data() + text.size());
}

template <class To, class E>
requires(sizeof(typename E::Unit) == 1) To EncodingCast(const UStringRef<E>& text)
requires std::is_same_v<To, std::string> {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}
