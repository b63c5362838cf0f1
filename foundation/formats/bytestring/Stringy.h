// Stringy: a NUL-terminated byte string without an encoding of its own, for the interfaces that
// work with NUL-terminated strings (process tables, module lists, DNS names). It always keeps a
// NUL after its bytes, distinguishes a null string from a present-but-empty one (a lone NUL), and
// keeps texts of up to 127 bytes inside the object.
//
// Which operations treat the null and the present-but-empty string alike is stated with each.
// The bytes may contain NULs; operations that read the text as a NUL-terminated string say so.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/formats/bytestring/StringyLengthTooLong.h"
#include "foundation/text/numerals/Numeral.h"

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class Stringy {
public:
    // Sizes (bytes plus the NUL) up to this many stay inside the object.
    static constexpr std::uint32_t inlineCapacity = 128;

    // The null string.
    Stringy() = default;
    // A copy of a NUL-terminated string with its NUL; null for a null pointer, present-but-empty
    // for "".
    Stringy(const char* text);
    // An exact copy; null and present-but-empty are kept.
    Stringy(const Stringy& other);
    // Takes over the other string's text exactly, leaving it null.
    Stringy(Stringy&& other) noexcept;
    // The decimal digits of an integer, with a leading '-' when it is negative.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
             !std::same_as<T, char16_t> && !std::same_as<T, char32_t> &&
             !std::same_as<T, wchar_t>) explicit Stringy(T value)
        : Stringy(Numeral(value).Text()) {}
    // `length` bytes as they are (NULs included) plus a terminating NUL; null when `length` is
    // 0 or `bytes` is null. Throws StringyLengthTooLong when length + 1 would not fit in 32 bits.
    Stringy(const char* bytes, std::size_t length);
    Stringy(const unsigned char* bytes, std::size_t length);
    // As the pointer-and-length form; an empty view gives null.
    explicit Stringy(const ConstData& bytes);
    ~Stringy();

    // No change when `text` is this string's own data; null for a null pointer; otherwise a copy
    // of the NUL-terminated string, which may lie inside this string's text.
    Stringy& operator=(const char* text);
    // No change for self-assignment; null when the source is null or empty; otherwise a copy.
    Stringy& operator=(const Stringy& other);
    // As the copy assignment; the source is left null.
    Stringy& operator=(Stringy&& other) noexcept;

    // Appending; each does nothing for a null or empty argument (or the NUL character). The
    // argument may lie inside this string.
    Stringy& operator+=(const Stringy& other);
    Stringy& operator+=(const char* text);
    Stringy& operator+=(char byte);
    // The bytes as they are, NULs included.
    Stringy& operator+=(const ConstData& bytes);

    // Null, or the text followed by a NUL.
    const char* Data() const { return data_; }
    // The number of bytes including the terminating NUL; 0 exactly for the null string.
    std::uint32_t Size() const { return size_; }
    // The number of bytes of the text; 0 for the null and the empty string.
    std::uint32_t Length() const { return size_ ? size_ - 1 : 0; }
    bool IsNull() const { return data_ == nullptr; }
    // True for the null and the present-but-empty string.
    bool IsEmpty() const { return size_ < 2; }
    // The text's bytes without the terminating NUL.
    ConstData Bytes() const { return ConstData(data_, Length()); }

    // The byte at `index`; 0 for the null string and past the end of the text.
    char operator[](std::uint32_t index) const;
    // The first or last index of `byte` in the text; -1 when it does not occur.
    long Find(char byte) const;
    long FindFromRight(char byte) const;
    // Whether `pattern` occurs in the text, both read as NUL-terminated strings. An empty or null
    // pattern occurs in every string except that the null string contains only the null pattern.
    bool Contains(const char* pattern) const;
    // True for a null or empty prefix; false when the prefix is longer than the text.
    bool StartsWith(const char* prefix) const;
    // The same with ASCII letters compared without regard to case.
    bool StartsWithIgnoringCase(const Stringy& prefix) const;
    bool StartsWithIgnoringCase(const char* prefix) const;

    // Negative, zero or positive as this string sorts before, with or after `other`: the null
    // and the empty string are one empty value that sorts first; other texts compare as
    // NUL-terminated strings of unsigned bytes. Only the sign is meaningful.
    int Compare(const Stringy& other) const;
    // False when either string is null; otherwise equal lengths and equal bytes ignoring ASCII
    // case (so the empty string equals only itself).
    bool EqualIgnoringCase(const Stringy& other) const;
    // Null sorts before everything else and equals null; otherwise all bytes including the NUL
    // compare with ASCII letters raised to upper case. Only the sign is meaningful.
    int CompareNoCase(const Stringy& other) const;

    // Substrings; an empty result is null. A negative start or count counts as 0.
    Stringy Mid(long start, long count) const;
    Stringy Mid(long start) const;
    // The first or last min(n, Length()) bytes; null for a negative n.
    Stringy Left(long n) const;
    Stringy Right(long n) const;
    // The text after the last `separator`, stripped of white space at both ends; null when the
    // separator does not occur.
    Stringy SubstringAfterLastSeparator(char separator) const;

    // Removes leading spaces, tabs, LFs and CRs; a text of nothing else becomes null. The
    // present-but-empty string stays as it is.
    void TrimLeft();
    // Removes those bytes at both ends. A string with no other byte before its first NUL (the
    // present-but-empty one included) becomes null.
    void StripLeadingAndTrailingWhite();
    // Replaces every `from` in the text by `to`; returns how many were replaced.
    std::uint32_t Replace(char from, char to);
    // Maps every byte of the text through toupper or tolower of the process locale.
    void MakeUpper();
    void MakeLower();

    // Appends the pieces of `text` between `separator`s (and the terminating NUL) to `pieces`,
    // at most `maximum` of them, empty pieces as null, each stripped of white space when `strip`
    // is set; returns how many were appended. Nothing is appended for a null or empty text or a
    // maximum of 0. The text after the last piece taken is ignored.
    //
    // With the NUL character as separator the text is a list of consecutive NUL-terminated
    // strings that ends with an empty one (a second NUL); the split stops there or after
    // `maximum` pieces, whichever comes first.
    static std::uint32_t SplitSeparatedStringsIntoArray(const char* text, char separator,
                                                        std::vector<Stringy>& pieces,
                                                        std::uint32_t maximum, bool strip);

    friend bool operator==(const Stringy& a, const Stringy& b) { return a.Compare(b) == 0; }
    friend std::weak_ordering operator<=>(const Stringy& a, const Stringy& b) {
        return a.Compare(b) <=> 0;
    }

private:
    bool IsInline() const { return data_ == inline_; }
    // Becomes `length` bytes plus a NUL; `bytes` may lie inside this string. Unchanged when
    // allocation fails.
    void Assign(const void* bytes, std::size_t length);
    void Append(const void* bytes, std::size_t length);
    void MakeNull();
    // Takes over the text of `other`, which becomes null; this string must be null.
    void TakeOver(Stringy& other) noexcept;
    // The part of the text from `from`, `count` bytes long; both within the text.
    Stringy Slice(std::uint32_t from, std::uint32_t count) const;
    bool StartsWithBytes(ConstData prefix, bool ignoringCase) const;

    char* data_ = nullptr;
    std::uint32_t size_ = 0;
    char inline_[inlineCapacity];
};

// A copy of `left` with `right` appended.
Stringy operator+(const Stringy& left, const Stringy& right);
Stringy operator+(const Stringy& left, char right);
