// The rules of each encoding the transcoders handle, split into a reader and a writer per
// encoding: CodeReader<E> decodes one code of E into a code point, CodeWriter<E> encodes a code
// point as units of E. A transcoder joins the reader of its source to the writer of its target.
// Used by the transcoder implementations only.
//
// The UTF-8 reader applies the bit formulas as they stand: overlong forms (C0 80 is U+0000) and
// encoded surrogates (ED A0 80 is U+D800) are read, and four-byte values go up to 0x1FFFFF. What a
// target cannot carry is refused by its writer: UTF-16 has no unit for a surrogate code point or
// for a value above U+10FFFF. UTF-32 carries whatever the reader gives.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace CodeRules {

constexpr bool IsSurrogate(std::uint32_t value) {
    return (value & 0x1FF800) == 0xD800;
}
constexpr std::uint32_t largestCodePoint = 0x10FFFF;

} // namespace CodeRules

// Read(p, end, value): decodes the code that starts at p (p < end) into `value` and returns the
// number of units it takes. Returns 0 when the units up to `end` are the start of a code that
// more units could complete. Raises InvalidTextEncoding on malformed units.
template <class E>
struct CodeReader;

template <>
struct CodeReader<UTF8> {
    static constexpr std::uint32_t longest = 4;

    static std::uint32_t Read(const std::uint8_t* p, const std::uint8_t* end,
                              std::uint32_t& value) {
        const std::uint32_t b0 = p[0];
        if (b0 < 0x80) {
            value = b0;
            return 1;
        }
        const std::uint32_t length = LengthOfLead(b0);
        const std::size_t available = std::min<std::size_t>(length, end - p);
        for (std::size_t i = 1; i < available; ++i)
            if ((p[i] & 0xC0) != 0x80) throw InvalidTextEncoding();
        if (available < length) return 0;
        switch (length) {
        case 2:
            value = ((b0 & 0x1F) << 6) | (p[1] & 0x3Fu);
            break;
        case 3:
            value = ((b0 & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            break;
        default:
            value = ((b0 & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                    (p[3] & 0x3Fu);
            break;
        }
        return length;
    }

private:
    // The length of the code a lead byte of 0x80 or above opens; raises InvalidTextEncoding for a
    // continuation byte and for 0xF8 and above.
    static std::uint32_t LengthOfLead(std::uint32_t b0) {
        if ((b0 & 0xE0) == 0xC0) return 2;
        if ((b0 & 0xF0) == 0xE0) return 3;
        if ((b0 & 0xF8) == 0xF0) return 4;
        throw InvalidTextEncoding();
    }
};

template <>
struct CodeReader<UTF16> {
    static constexpr std::uint32_t longest = 2;

    // A surrogate that ends the units is held back whatever its kind; whether it is the high half
    // of a pair is decided when the next unit arrives or the stream ends.
    static std::uint32_t Read(const std::uint16_t* p, const std::uint16_t* end,
                              std::uint32_t& value) {
        const std::uint32_t high = p[0];
        if (!CodeRules::IsSurrogate(high)) {
            value = high;
            return 1;
        }
        if (end - p < 2) return 0;
        const std::uint32_t low = p[1];
        if (high > 0xDBFF || (low & 0xFC00) != 0xDC00) throw InvalidTextEncoding();
        value = 0x10000 + ((high & 0x3FF) << 10) + (low & 0x3FF);
        return 2;
    }
};

template <>
struct CodeReader<UTF32> {
    static constexpr std::uint32_t longest = 1;

    static std::uint32_t Read(const std::uint32_t* p, const std::uint32_t*, std::uint32_t& value) {
        if (CodeRules::IsSurrogate(*p) || *p > CodeRules::largestCodePoint)
            throw InvalidTextEncoding();
        value = *p;
        return 1;
    }
};

template <>
struct CodeReader<USAscii> {
    static constexpr std::uint32_t longest = 1;

    static std::uint32_t Read(const std::uint8_t* p, const std::uint8_t*, std::uint32_t& value) {
        if (*p >= 0x80) throw InvalidTextEncoding();
        value = *p;
        return 1;
    }
};

template <>
struct CodeReader<Latin1> {
    static constexpr std::uint32_t longest = 1;

    static std::uint32_t Read(const std::uint8_t* p, const std::uint8_t*, std::uint32_t& value) {
        value = *p;
        return 1;
    }
};

// Write(value, out): writes `value` as units of E at `out`, which has room for `longest` units,
// and returns the number written. Raises InvalidTextEncoding for a value E cannot carry.
template <class E>
struct CodeWriter;

template <>
struct CodeWriter<UTF8> {
    static constexpr std::uint32_t longest = 4;

    // Standard UTF-8 (RFC 3629). The readers hand it nothing above U+10FFFF.
    static std::uint32_t Write(std::uint32_t value, std::uint8_t* out) {
        if (value < 0x80) {
            out[0] = static_cast<std::uint8_t>(value);
            return 1;
        }
        if (value < 0x800) {
            out[0] = static_cast<std::uint8_t>(0xC0 | (value >> 6));
            out[1] = Continuation(value);
            return 2;
        }
        if (value < 0x10000) {
            out[0] = static_cast<std::uint8_t>(0xE0 | (value >> 12));
            out[1] = Continuation(value >> 6);
            out[2] = Continuation(value);
            return 3;
        }
        out[0] = static_cast<std::uint8_t>(0xF0 | (value >> 18));
        out[1] = Continuation(value >> 12);
        out[2] = Continuation(value >> 6);
        out[3] = Continuation(value);
        return 4;
    }

private:
    static std::uint8_t Continuation(std::uint32_t bits) {
        return static_cast<std::uint8_t>(0x80 | (bits & 0x3F));
    }
};

template <>
struct CodeWriter<UTF16> {
    static constexpr std::uint32_t longest = 2;

    static std::uint32_t Write(std::uint32_t value, std::uint16_t* out) {
        if (value < 0x10000) {
            if (CodeRules::IsSurrogate(value)) throw InvalidTextEncoding();
            out[0] = static_cast<std::uint16_t>(value);
            return 1;
        }
        if (value > CodeRules::largestCodePoint) throw InvalidTextEncoding();
        out[0] = static_cast<std::uint16_t>(0xD800 | ((value - 0x10000) >> 10));
        out[1] = static_cast<std::uint16_t>(0xDC00 | (value & 0x3FF));
        return 2;
    }
};

template <>
struct CodeWriter<UTF32> {
    static constexpr std::uint32_t longest = 1;

    static std::uint32_t Write(std::uint32_t value, std::uint32_t* out) {
        *out = value;
        return 1;
    }
};
