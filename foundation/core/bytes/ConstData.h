// Non-owning views of bytes: ConstData (read-only), Data (writable) and ConstCString (a
// NUL-terminated string), with the byte-range operations that work on them: comparison, search,
// split, trim and copy. Views are two pointers passed by value; none of them owns or allocates.
//
// A range whose begin is not below its end is empty. Sizes and offsets are 32-bit: a view never
// covers 4 GiB or more.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Data;

class ConstData {
public:
    // Returned by PositionOf when there is no match.
    static constexpr std::uint32_t notFound = 0xFFFFFFFF;

    constexpr ConstData() = default;
    constexpr ConstData(const std::uint8_t* begin, const std::uint8_t* end)
        : begin_(begin), end_(end) {}
    ConstData(const void* start, std::size_t length)
        : begin_(static_cast<const std::uint8_t*>(start)), end_(begin_ + length) {}
    // The bytes of a string literal without its terminator.
    template <std::size_t N>
    ConstData(const char (&literal)[N]) : ConstData(literal, N - 1) {}
    // The bytes of a string; the view lives only as long as the string's storage.
    explicit ConstData(std::string_view text) : ConstData(text.data(), text.size()) {}

    constexpr const std::uint8_t* Start() const { return begin_; }
    constexpr const std::uint8_t* End() const { return end_; }
    constexpr std::uint32_t Size() const {
        return begin_ < end_ ? static_cast<std::uint32_t>(end_ - begin_) : 0;
    }
    constexpr bool IsEmpty() const { return !(begin_ < end_); }
    // For range-for and the standard algorithms; an empty view yields nothing.
    constexpr const std::uint8_t* begin() const { return begin_; }
    constexpr const std::uint8_t* end() const { return begin_ + Size(); }

    // Copies min(Size(), out.Size()) bytes to the start of `out`; returns the part of this view
    // behind the copied bytes.
    ConstData operator>>(Data out) const;

    // An empty pattern always matches.
    bool StartsWith(ConstData prefix) const;
    bool EndsWith(ConstData suffix) const;
    // True for an empty pattern.
    bool Contains(ConstData pattern) const;
    bool Contains(std::uint8_t byte) const;
    // Offset of the first occurrence; notFound when there is none, when the pattern is empty or
    // when it is longer than this view.
    std::uint32_t PositionOf(ConstData pattern) const;
    std::uint32_t PositionOf(std::uint8_t byte) const;
    // Every occurrence, left to right, without overlap; none for an empty pattern.
    std::vector<std::uint32_t> PositionsOf(ConstData pattern) const;
    // The pieces between the occurrences of `separator`, each trimmed of ASCII white space when
    // `trim` is set; empty pieces are kept only with `keepEmpty`. An empty separator, or one
    // longer than this view, gives exactly one piece: the whole (trimmed) view, even when empty.
    std::vector<ConstData> Split(ConstData separator, bool trim, bool keepEmpty) const;

private:
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};

// A writable view of a caller's memory. Copying copies the two pointers.
class Data {
public:
    constexpr Data() = default;
    constexpr Data(std::uint8_t* begin, std::uint8_t* end) : begin_(begin), end_(end) {}
    Data(void* start, std::size_t length)
        : begin_(static_cast<std::uint8_t*>(start)), end_(begin_ + length) {}

    constexpr std::uint8_t* Start() const { return begin_; }
    constexpr std::uint8_t* End() const { return end_; }
    constexpr std::uint32_t Size() const {
        return begin_ < end_ ? static_cast<std::uint32_t>(end_ - begin_) : 0;
    }
    constexpr bool IsEmpty() const { return !(begin_ < end_); }
    constexpr std::uint8_t* begin() const { return begin_; }
    constexpr std::uint8_t* end() const { return begin_ + Size(); }
    constexpr operator ConstData() const { return ConstData(begin_, end_); }

    // Copies min(sizes) bytes of `source` to the start of this range (overlap is safe) and
    // returns the part of the range behind them. Bytes that do not fit are dropped silently.
    Data operator<<(ConstData source) const;

private:
    std::uint8_t* begin_ = nullptr;
    std::uint8_t* end_ = nullptr;
};

// A NUL-terminated byte string. A null pointer is taken as the empty string.
class ConstCString {
public:
    constexpr explicit ConstCString(const char* text) : text_(text) {}

    constexpr const char* Pointer() const { return text_; }
    std::uint32_t Length() const;
    // The bytes before the NUL.
    operator ConstData() const { return ConstData(text_ ? text_ : "", Length()); }

private:
    const char* text_;
};

bool operator==(ConstData a, ConstData b);
// Lexicographic by unsigned byte; a proper prefix orders first.
std::strong_ordering operator<=>(ConstData a, ConstData b);

// Over the common length, the difference of the first differing bytes (-255..255); otherwise -1
// when `a` is shorter, 1 when it is longer, 0 when both are equal.
long Compare(ConstData a, ConstData b);
// The same, walking both ranges from their last bytes backwards.
long CompareReversed(ConstData a, ConstData b);
// Byte by byte until the strings differ or one ends; the first differing byte of `a` minus that
// of `b`, a terminating NUL counting as 0. The same pointer compares equal at once.
long Compare(ConstCString a, ConstCString b);
// As above with the end of `b` playing the terminating NUL; -1 when `a` ends first.
long Compare(ConstCString a, ConstData b);

// A copy of the bytes; a null view gives the empty string.
std::string MakeString(ConstData data);
// Appends the bytes to `text`.
void AppendBytes(std::string& text, ConstData data);

// Views without the ASCII white space (tab, LF, CR, space) at both ends or at the front only.
// Bytes of 0x80 and above are never white space.
ConstData TrimAsciiWhitespace(ConstData data);
ConstData TrimLeadingAsciiWhitespace(ConstData data);
