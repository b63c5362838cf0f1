// The byte-range operations on ConstData, Data and ConstCString. Searches are plain forward
// scans; all walking goes through pointers, so inverted ranges behave as empty throughout.
#include "foundation/core/bytes/ConstData.h"

#include "foundation/core/bytes/Ascii.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

bool IsAsciiWhiteSpace(std::uint8_t byte) {
    return Ascii::WhiteSpace().Contains(byte);
}

// The first occurrence of a non-empty `pattern` in `data`, or data.end().
const std::uint8_t* Find(ConstData data, ConstData pattern) {
    // An empty pattern would match at data.begin() without consuming anything, and PositionsOf
    // would then never advance, so callers reject empty patterns first.
    const void* found = memmem(data.begin(), data.Size(), pattern.begin(), pattern.Size());
    // A non-empty pattern cannot start at data.end(), so that pointer is free to mean "no match".
    return found ? static_cast<const std::uint8_t*>(found) : data.end();
}

// Compares instead of subtracting because the sizes are unsigned: 2 - 3 would wrap to 4294967295.
long LengthOrder(std::uint32_t a, std::uint32_t b) {
    if (a < b) return -1;
    return a > b ? 1 : 0;
}

} // namespace

ConstData ConstData::operator>>(Data out) const {
    const std::uint32_t count = std::min(Size(), out.Size());
    // memmove allows the two ranges to overlap; the count test keeps null pointers of empty views
    // away from it.
    if (count) std::memmove(out.Start(), begin_, count);
    return ConstData(begin_ + count, end());
}

bool ConstData::StartsWith(ConstData prefix) const {
    return prefix.Size() <= Size() && std::equal(prefix.begin(), prefix.end(), begin());
}

bool ConstData::EndsWith(ConstData suffix) const {
    // The size test has to come first, since end() - suffix.Size() would otherwise point before
    // the view.
    return suffix.Size() <= Size() &&
           std::equal(suffix.begin(), suffix.end(), end() - suffix.Size());
}

bool ConstData::Contains(ConstData pattern) const {
    return pattern.IsEmpty() || PositionOf(pattern) != notFound;
}

bool ConstData::Contains(std::uint8_t byte) const {
    return PositionOf(byte) != notFound;
}

std::uint32_t ConstData::PositionOf(ConstData pattern) const {
    if (pattern.IsEmpty() || pattern.Size() > Size()) return notFound;
    const std::uint8_t* found = Find(*this, pattern);
    return found == end() ? notFound : static_cast<std::uint32_t>(found - begin());
}

std::uint32_t ConstData::PositionOf(std::uint8_t byte) const {
    const std::uint8_t* found = std::find(begin(), end(), byte);
    return found == end() ? notFound : static_cast<std::uint32_t>(found - begin());
}

std::vector<std::uint32_t> ConstData::PositionsOf(ConstData pattern) const {
    std::vector<std::uint32_t> positions;
    if (pattern.IsEmpty() || pattern.Size() > Size()) return positions;
    for (const std::uint8_t* from = begin();;) {
        // The remaining view shares this view's end(), so a miss in it compares equal to end()
        // below, even once `from` has reached the end.
        const std::uint8_t* found = Find(ConstData(from, end()), pattern);
        if (found == end()) break;
        positions.push_back(static_cast<std::uint32_t>(found - begin()));
        // Continues behind the whole match, which rules out overlaps: "aa" in "aaaa" gives 0 and
        // 2, not 1.
        from = found + pattern.Size();
    }
    return positions;
}

std::vector<ConstData> ConstData::Split(ConstData separator, bool trim, bool keepEmpty) const {
    std::vector<ConstData> pieces;
    auto add = [&](ConstData piece, bool always) {
        // Trimming precedes the empty test, so a piece of nothing but white space is dropped too
        // unless keepEmpty is set.
        if (trim) piece = TrimAsciiWhitespace(piece);
        if (always || keepEmpty || !piece.IsEmpty()) pieces.push_back(piece);
    };
    if (separator.IsEmpty() || separator.Size() > Size()) {
        add(*this, true);
        return pieces;
    }
    const std::uint8_t* from = begin();
    // For "a,,b" split at "," the positions are 1 and 2, giving "a" and an empty piece here and
    // "b" after the loop. A view holding just "," gives no pieces without keepEmpty, while an
    // empty view gives one.
    for (std::uint32_t position : PositionsOf(separator)) {
        add(ConstData(from, begin() + position), false);
        from = begin() + position + separator.Size();
    }
    add(ConstData(from, end()), false);
    return pieces;
}

Data Data::operator<<(ConstData source) const {
    const std::uint32_t count = std::min(Size(), source.Size());
    if (count) std::memmove(begin_, source.Start(), count);
    return Data(begin_ + count, end());
}

std::uint32_t ConstCString::Length() const {
    return text_ ? static_cast<std::uint32_t>(std::strlen(text_)) : 0;
}

bool operator==(ConstData a, ConstData b) {
    return a.Size() == b.Size() && std::equal(a.begin(), a.end(), b.begin());
}

std::strong_ordering operator<=>(ConstData a, ConstData b) {
    return Compare(a, b) <=> 0;
}

long Compare(ConstData a, ConstData b) {
    // The four-iterator form stops at the end of the shorter range. "ab" against "abc" therefore
    // runs out on the left and is decided by length, giving -1.
    auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (left != a.end() && right != b.end()) return long{*left} - long{*right};
    return LengthOrder(a.Size(), b.Size());
}

long CompareReversed(ConstData a, ConstData b) {
    auto [left, right] =
        std::mismatch(std::make_reverse_iterator(a.end()), std::make_reverse_iterator(a.begin()),
                      std::make_reverse_iterator(b.end()), std::make_reverse_iterator(b.begin()));
    // base() of a reverse iterator lies one past the byte it dereferences, so reaching begin()
    // means that range is used up. "xab" against "yb" matches 'b', then gives 'a' - 'y' = -24.
    if (left.base() != a.begin() && right.base() != b.begin()) return long{*left} - long{*right};
    return LengthOrder(a.Size(), b.Size());
}

namespace {

const std::uint8_t* BytesOf(ConstCString text) {
    return reinterpret_cast<const std::uint8_t*>(text.Pointer() ? text.Pointer() : "");
}

} // namespace

long Compare(ConstCString a, ConstCString b) {
    if (a.Pointer() == b.Pointer()) return 0;
    for (const std::uint8_t *left = BytesOf(a), *right = BytesOf(b);; ++left, ++right) {
        // Testing for a difference first also covers a string that ends early: "ab" against "abc"
        // gives 0 - 99 = -99. Equal bytes that are zero mean both ended together.
        if (*left != *right) return long{*left} - long{*right};
        if (*left == 0) return 0;
    }
}

long Compare(ConstCString a, ConstData b) {
    if (reinterpret_cast<const std::uint8_t*>(a.Pointer()) == b.Start()) return 0;
    const std::uint8_t* left = BytesOf(a);
    for (const std::uint8_t* right = b.begin();; ++left, ++right) {
        // The end of `b` is checked before *right is read, and before the NUL test so that a
        // common end yields 0. "abc" against "ab" returns 99.
        if (right == b.end()) return *left;
        if (*left == 0) return -1;
        if (*left != *right) return long{*left} - long{*right};
    }
}

std::string MakeString(ConstData data) {
    return std::string(reinterpret_cast<const char*>(data.begin()), data.Size());
}

void AppendBytes(std::string& text, ConstData data) {
    text.append(reinterpret_cast<const char*>(data.begin()), data.Size());
}

ConstData TrimLeadingAsciiWhitespace(ConstData data) {
    return ConstData(std::find_if_not(data.begin(), data.end(), IsAsciiWhiteSpace), data.end());
}

ConstData TrimAsciiWhitespace(ConstData data) {
    ConstData rest = TrimLeadingAsciiWhitespace(data);
    const std::uint8_t* last = rest.end();
    // The bound is tested before last[-1] is read; input that is all white space leaves `rest`
    // empty and skips the loop.
    while (last != rest.begin() && IsAsciiWhiteSpace(last[-1]))
        --last;
    return ConstData(rest.begin(), last);
}
