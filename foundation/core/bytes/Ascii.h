// Ascii: byte-level work that knows only US-ASCII. Named byte sets, the ASCII case tables and
// case mapping, comparison ignoring case, hexadecimal digits, and two filters that lower or raise
// the case of a stream. Bytes of 0x80 and above are never letters, digits or white space here and
// case mapping never changes them. All sets, tables and filters are constants built at compile
// time, so they may be used from any thread and during static initialisation.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/DataFilter.h"

#include <array>
#include <cstdint>
#include <string>

class Ascii {
public:
    Ascii() = delete;

    static const ByteSet& Printable();         // 0x21..0x7E
    static const ByteSet& Unprintable();       // the complement of Printable
    static const ByteSet& PlainText();         // 0x20..0x7E
    static const ByteSet& Control();           // 0x00..0x1F, 0x7F
    static const ByteSet& High();              // 0x80..0xFF
    static const ByteSet& Low();               // 0x00..0x7F
    static const ByteSet& WhiteSpace();        // tab, LF, CR, space
    static const ByteSet& LinearWhiteSpace();  // tab, space
    static const ByteSet& Alphabetic();        // A-Z, a-z
    static const ByteSet& Numeric();           // 0-9
    static const ByteSet& Alphanumeric();      // digits and letters
    static const ByteSet& Punctuation();       // printable bytes that are not letters or digits
    static const ByteSet& HexDigits();         // 0-9, A-F, a-f
    static const ByteSet& Alphabetic_();       // letters and '_'
    static const ByteSet& Alphanumeric_();     // digits, letters and '_'
    static const ByteSet& LowercaseAlphabet(); // a-z
    static const ByteSet& UppercaseAlphabet(); // A-Z
    static const ByteSet& Newline();           // CR, LF

    // Every byte maps to itself except A-Z -> a-z (lowercaseTable) and a-z -> A-Z (uppercaseTable).
    using CaseTable = std::array<std::uint8_t, 256>;
    static const CaseTable lowercaseTable;
    static const CaseTable uppercaseTable;

    // Pass-through filters that map the case of ASCII letters.
    class CaseLoweringFilter : public DataFilter {
    public:
        using DataFilter::operator();
        void operator()(ConstBuffer& in, Buffer& out) override { LowerCase(in, out); }
    };
    class CaseRaisingFilter : public DataFilter {
    public:
        using DataFilter::operator();
        void operator()(ConstBuffer& in, Buffer& out) override { RaiseCase(in, out); }
    };

    // Byte i of `out` becomes mapped byte i of `in`. When `out` is shorter than `in`, the bytes
    // that fit are written and DataOverflow is thrown. Bytes of `out` beyond `in`'s length are
    // left alone.
    static void LowerCase(ConstData in, Data out);
    static void RaiseCase(ConstData in, Data out);
    // Moves mapped bytes from `in` to `out` while `in` has bytes and `out` has room.
    static void LowerCase(ConstBuffer& in, Buffer& out);
    static void RaiseCase(ConstBuffer& in, Buffer& out);
    // A mapped copy.
    static std::string LowerCase(ConstData in);
    static std::string RaiseCase(ConstData in);
    // The process-wide filter instances.
    static CaseLoweringFilter& LowerCase();
    static CaseRaisingFilter& RaiseCase();

    // Whether `data` holds no uppercase (lowercase) ASCII letter; true for empty data.
    static bool IsLowercase(ConstData data);
    static bool IsUppercase(ConstData data);

    // Same length and equal bytes after lowercase mapping.
    static bool EqualIgnoringCase(ConstData a, ConstData b);
    // Over the common length, the difference of the first pair of mapped bytes that differ;
    // otherwise 1 when `a` is longer, -1 when it is shorter, 0 when both are equal.
    static long CompareLowercase(ConstData a, ConstData b);
    static long CompareUppercase(ConstData a, ConstData b);
    // The same over NUL-terminated strings: the first differing lowercase-mapped bytes give their
    // difference; a string that ends first compares less. Null pointers count as empty strings.
    static long CompareLowercase(const char* a, const char* b);

    // b - '0' below ':', otherwise (b | 0x20) - 'a' + 10; meaningful for HexDigits() members only.
    static std::uint32_t HexDigitValue(std::uint8_t byte);
    // '0'..'9' for values below 10, otherwise 'a' + value - 10, kept to 8 bits.
    static std::uint8_t HexDigit(std::uint32_t value);

    // Whether both case tables hold exactly the mapping described above.
    static bool CaseTablesAreCorrect();
};
