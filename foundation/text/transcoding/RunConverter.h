// ConvertRun<To, From>: the conversion kernel under the stream transcoders and the whole-text
// conversions. It converts a run of From units straight into room the caller provides (a staging
// area, or the storage of the result) and stops at the end of the run, where the room runs out, or
// before a code that the run leaves incomplete. Used by the transcoder implementations only.
//
// ASCII goes 16 units at a time (SSE2 where the compiler targets it, 64-bit words elsewhere); the
// complete two- and three-byte UTF-8 codes are decoded inline; every other code goes through
// CodeReader<From> and CodeWriter<To>, so the rules of CodeRules.h stay the only rules.
#pragma once

#include "foundation/text/transcoding/CodeRules.h"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Where a call of ConvertRun stopped.
enum class RunEnd {
    converted,      // at the end of the run
    needsRoom,      // before a code that the room left cannot take
    incompleteCode, // before a code whose remaining units more units could complete
};

namespace RunConversion {

constexpr unsigned blockUnits = 16;

// The bits of a 64-bit word that are set in a unit of 0x80 or above, for each unit the word holds.
template <class Unit>
constexpr std::uint64_t NonAsciiBits() {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(std::uint64_t) / sizeof(Unit); ++i)
        bits = (bits << (8 * sizeof(Unit))) | static_cast<Unit>(~Unit{0x7F});
    return bits;
}

// The number of units below 0x80 at the start of the 16 units at `p`.
template <class Unit>
unsigned AsciiPrefixOfBlock(const Unit* p) {
    constexpr unsigned perWord = sizeof(std::uint64_t) / sizeof(Unit);
    for (unsigned i = 0; i < blockUnits; i += perWord) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        const std::uint64_t high = word & NonAsciiBits<Unit>();
        if (high == 0) continue;
        const int zeros = std::endian::native == std::endian::little ? std::countr_zero(high)
                                                                     : std::countl_zero(high);
        return i + static_cast<unsigned>(zeros) / (8 * sizeof(Unit));
    }
    return blockUnits;
}

// Writes the 16 units at `from` to `to`, each cast to ToUnit, and returns how many of them at the
// start are ASCII; only those come out meaningful.
template <class ToUnit, class FromUnit>
unsigned CopyAsciiBlock(const FromUnit* from, ToUnit* to) {
    for (unsigned i = 0; i < blockUnits; ++i)
        to[i] = static_cast<ToUnit>(from[i]);
    return AsciiPrefixOfBlock(from);
}

#if defined(__SSE2__)
inline unsigned PrefixBelow(unsigned highMask) {
    return highMask == 0 ? blockUnits : static_cast<unsigned>(std::countr_zero(highMask));
}

inline unsigned CopyAsciiBlock(const std::uint8_t* from, std::uint8_t* to) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
    return PrefixBelow(static_cast<unsigned>(_mm_movemask_epi8(bytes)));
}

inline unsigned CopyAsciiBlock(const std::uint8_t* from, std::uint16_t* to) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
    return PrefixBelow(static_cast<unsigned>(_mm_movemask_epi8(bytes)));
}

inline unsigned CopyAsciiBlock(const std::uint16_t* from, std::uint8_t* to) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(low, high));
    // Adding 0x7F80 with saturation sets the sign bit of every unit of 0x80 or above; the signed
    // pack keeps that bit, one byte per unit.
    const __m128i bias = _mm_set1_epi16(0x7F80);
    const __m128i flagged = _mm_packs_epi16(_mm_adds_epu16(low, bias), _mm_adds_epu16(high, bias));
    return PrefixBelow(static_cast<unsigned>(_mm_movemask_epi8(flagged)));
}
#endif

// Copies the ASCII units at `p` to `out`. Returns false when it stopped because `out` reached
// `outEnd` before an ASCII unit.
template <class ToUnit, class FromUnit>
bool CopyAscii(const FromUnit*& p, const FromUnit* end, ToUnit*& out, ToUnit* outEnd) {
    constexpr std::ptrdiff_t block = blockUnits;
    while (end - p >= block && outEnd - out >= block) {
        const unsigned count = CopyAsciiBlock(p, out);
        p += count;
        out += count;
        if (count < blockUnits) return true;
    }
    for (; p < end && *p < 0x80; ++p) {
        if (out == outEnd) return false;
        *out++ = static_cast<ToUnit>(*p);
    }
    return true;
}

// The length of the complete, well-formed two- or three-byte UTF-8 code at `p` (whose lead byte
// is 0x80 or above), with its value in `value`; 0 for anything else, which is left to
// CodeReader<UTF8>.
inline std::uint32_t ReadShortUTF8(const std::uint8_t* p, const std::uint8_t* end,
                                   std::uint32_t& value) {
    const std::uint32_t b0 = p[0];
    const std::ptrdiff_t available = end - p;
    if ((b0 & 0xE0) == 0xC0) {
        if (available < 2 || (p[1] & 0xC0) != 0x80) return 0;
        value = ((b0 & 0x1F) << 6) | (p[1] & 0x3Fu);
        return 2;
    }
    if ((b0 & 0xF0) == 0xE0) {
        if (available < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
        value = ((b0 & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        return 3;
    }
    return 0;
}

// Converts the code at `p`, whose first unit is 0x80 or above, to `out` and advances `out` past
// it. Returns the code's length in units, or 0 when the units up to `end` leave it incomplete.
template <class To, class From>
std::uint32_t ConvertCode(const typename From::Unit* p, const typename From::Unit* end,
                          typename To::Unit*& out) {
    std::uint32_t value = 0;
    std::uint32_t length = 0;
    if constexpr (std::same_as<From, UTF8>) length = ReadShortUTF8(p, end, value);
    if (length == 0) length = CodeReader<From>::Read(p, end, value);
    if (length != 0) out += CodeWriter<To>::Write(value, out);
    return length;
}

} // namespace RunConversion

// Converts the units from `in` up to `end` into the room from `out` up to `outEnd`, advancing
// `in` and `out` past what was converted and written. An ASCII unit needs one unit of room, any
// other code CodeWriter<To>::longest units, whatever it turns out to need. Units of the room past
// the final `out` may be overwritten. Raises InvalidTextEncoding at a code that is malformed or
// that To cannot carry; `in` and `out` are unspecified then.
template <class To, class From>
RunEnd ConvertRun(const typename From::Unit*& in, const typename From::Unit* end,
                  typename To::Unit*& out, typename To::Unit* outEnd) {
    constexpr std::ptrdiff_t roomForCode = CodeWriter<To>::longest;
    const typename From::Unit* p = in;
    typename To::Unit* o = out;
    RunEnd stop = RunEnd::converted;
    while (p < end) {
        if (*p < 0x80) {
            if (RunConversion::CopyAscii(p, end, o, outEnd)) continue;
            stop = RunEnd::needsRoom;
            break;
        }
        if (outEnd - o < roomForCode) {
            stop = RunEnd::needsRoom;
            break;
        }
        const std::uint32_t length = RunConversion::ConvertCode<To, From>(p, end, o);
        if (length == 0) {
            stop = RunEnd::incompleteCode;
            break;
        }
        p += length;
    }
    in = p;
    out = o;
    return stop;
}
