// Encoding tags: small classes whose type selects the code-unit type of a text and whose value
// travels with the text. All tags but IANANamedTextEncoding (IANANamedTextEncoding.h) are empty.
#pragma once

#include <cstdint>

// UTF-8: the internal encoding of all text.
struct UTF8 {
    using Unit = std::uint8_t;
    friend bool operator==(UTF8, UTF8) { return true; }
};
// UTF-16 with surrogate pairs, in host byte order.
struct UTF16 {
    using Unit = std::uint16_t;
    friend bool operator==(UTF16, UTF16) { return true; }
};
// One code point per unit.
struct UTF32 {
    using Unit = std::uint32_t;
    friend bool operator==(UTF32, UTF32) { return true; }
};
// 7-bit US-ASCII; bytes of 0x80 and above are invalid.
struct USAscii {
    using Unit = std::uint8_t;
    friend bool operator==(USAscii, USAscii) { return true; }
};
// ISO-8859-1: one code point U+0000..U+00FF per byte.
struct Latin1 {
    using Unit = std::uint8_t;
    friend bool operator==(Latin1, Latin1) { return true; }
};
// Uninterpreted bytes.
struct Binary8Bit {
    using Unit = std::uint8_t;
    friend bool operator==(Binary8Bit, Binary8Bit) { return true; }
};
// Text in the code page of the process locale.
struct Local8Bit {
    using Unit = char;
    friend bool operator==(Local8Bit, Local8Bit) { return true; }
};
