// The NUL-terminated byte string. Texts whose size (with the NUL) is at most inlineCapacity live
// in the object's own buffer; longer ones in a heap array of exactly their size. Every change
// builds the new text completely before it releases the old storage, so a source inside the
// string itself stays readable and a failed allocation leaves the string as it was.
#include "foundation/formats/bytestring/Stringy.h"

#include "foundation/core/bytes/Ascii.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace {

// The largest text length whose size (length plus the NUL) fits in 32 bits.
constexpr std::size_t maximumLength = 0xFFFFFFFE;

bool IsWhite(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// Reduces the value to -1, 0 or 1, so that callers can narrow it to int and keep the sign; a
// 64-bit long such as 4294967296 could narrow to 0.
long SignOf(long value) {
    return (value > 0) - (value < 0);
}

} // namespace

Stringy::Stringy(const char* text) {
    if (text) Assign(text, std::strlen(text));
}

Stringy::Stringy(const Stringy& other) {
    if (!other.IsNull()) Assign(other.data_, other.Length());
}

Stringy::Stringy(Stringy&& other) noexcept {
    TakeOver(other);
}

Stringy::Stringy(const char* bytes, std::size_t length) {
    if (length > maximumLength) throw StringyLengthTooLong();
    if (bytes && length) Assign(bytes, length);
}

Stringy::Stringy(const unsigned char* bytes, std::size_t length)
    : Stringy(reinterpret_cast<const char*>(bytes), length) {}

Stringy::Stringy(const ConstData& bytes) : Stringy(bytes.Start(), bytes.Size()) {}

Stringy::~Stringy() {
    MakeNull();
}

Stringy& Stringy::operator=(const char* text) {
    // Equal only for the start of this string's own text, or for null given to a null string; a
    // pointer further in goes through Assign, which can read from the text it replaces.
    if (text == data_) return *this;
    if (!text) {
        MakeNull();
        return *this;
    }
    Assign(text, std::strlen(text));
    return *this;
}

Stringy& Stringy::operator=(const Stringy& other) {
    if (&other == this) return *this;
    if (other.IsEmpty()) {
        MakeNull();
        return *this;
    }
    Assign(other.data_, other.Length());
    return *this;
}

Stringy& Stringy::operator=(Stringy&& other) noexcept {
    if (&other == this) return *this;
    // TakeOver overwrites data_ without freeing it, so the old heap array has to go first.
    MakeNull();
    if (other.IsEmpty())
        other.MakeNull();
    else
        TakeOver(other);
    return *this;
}

Stringy& Stringy::operator+=(const Stringy& other) {
    Append(other.data_, other.Length());
    return *this;
}

Stringy& Stringy::operator+=(const char* text) {
    if (text) Append(text, std::strlen(text));
    return *this;
}

Stringy& Stringy::operator+=(char byte) {
    if (byte != '\0') Append(&byte, 1);
    return *this;
}

Stringy& Stringy::operator+=(const ConstData& bytes) {
    Append(bytes.Start(), bytes.Size());
    return *this;
}

char Stringy::operator[](std::uint32_t index) const {
    return index < Length() ? data_[index] : '\0';
}

long Stringy::Find(char byte) const {
    const ConstData text = Bytes();
    const auto* found = std::find(text.begin(), text.end(), static_cast<std::uint8_t>(byte));
    return found == text.end() ? -1 : found - text.begin();
}

long Stringy::FindFromRight(char byte) const {
    // The test runs before the decrement, so the unsigned index visits Length() - 1 down to 0, and
    // an empty text does not enter the loop.
    for (std::uint32_t index = Length(); index-- > 0;)
        if (data_[index] == byte) return index;
    return -1;
}

bool Stringy::Contains(const char* pattern) const {
    if (IsNull()) return pattern == nullptr;
    return pattern == nullptr || std::strstr(data_, pattern) != nullptr;
}

bool Stringy::StartsWith(const char* prefix) const {
    return StartsWithBytes(ConstCString(prefix), false);
}

bool Stringy::StartsWithIgnoringCase(const Stringy& prefix) const {
    return StartsWithBytes(prefix.Bytes(), true);
}

bool Stringy::StartsWithIgnoringCase(const char* prefix) const {
    return StartsWithBytes(ConstCString(prefix), true);
}

bool Stringy::StartsWithBytes(ConstData prefix, bool ignoringCase) const {
    if (prefix.IsEmpty()) return true;
    if (prefix.Size() > Length()) return false;
    const ConstData head(data_, prefix.Size());
    return ignoringCase ? Ascii::EqualIgnoringCase(head, prefix) : head == prefix;
}

int Stringy::Compare(const Stringy& other) const {
    if (IsEmpty() || other.IsEmpty()) return static_cast<int>(other.IsEmpty()) - IsEmpty();
    // Reads up to the first NUL, so texts that differ only after an inner NUL compare as equal,
    // also through operator==.
    return static_cast<int>(SignOf(::Compare(ConstCString(data_), ConstCString(other.data_))));
}

bool Stringy::EqualIgnoringCase(const Stringy& other) const {
    if (IsNull() || other.IsNull()) return false;
    return Ascii::EqualIgnoringCase(ConstData(data_, size_), ConstData(other.data_, other.size_));
}

int Stringy::CompareNoCase(const Stringy& other) const {
    if (IsNull() || other.IsNull()) return static_cast<int>(other.IsNull()) - IsNull();
    // The sizes take in the bytes after an inner NUL, so two strings that are equal under Compare
    // may differ here.
    return static_cast<int>(SignOf(
        Ascii::CompareUppercase(ConstData(data_, size_), ConstData(other.data_, other.size_))));
}

Stringy Stringy::Mid(long start, long count) const {
    const long length = Length();
    start = std::max(start, 0L);
    // Returning here leaves length - start at 1 or more, so the bounds given to std::clamp are in
    // order. With 5 bytes, Mid(3, 10) gives the last 2; Mid(-2, 3) gives the first 3, as raising
    // the start does not shorten the count.
    if (start >= length) return Stringy();
    count = std::clamp(count, 0L, length - start);
    return Slice(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(count));
}

Stringy Stringy::Mid(long start) const {
    return Mid(start, Length());
}

Stringy Stringy::Left(long n) const {
    if (n < 0) return Stringy();
    return Slice(0, static_cast<std::uint32_t>(std::min<long>(n, Length())));
}

Stringy Stringy::Right(long n) const {
    if (n < 0) return Stringy();
    const auto count = static_cast<std::uint32_t>(std::min<long>(n, Length()));
    return Slice(Length() - count, count);
}

Stringy Stringy::SubstringAfterLastSeparator(char separator) const {
    const long last = FindFromRight(separator);
    if (last < 0) return Stringy();
    // A separator at the very end makes Mid return null, which the strip leaves null. "a/ b " with
    // '/' gives " b " and then "b".
    Stringy after = Mid(last + 1);
    after.StripLeadingAndTrailingWhite();
    return after;
}

Stringy Stringy::Slice(std::uint32_t from, std::uint32_t count) const {
    return Stringy(data_ + from, count);
}

void Stringy::TrimLeft() {
    if (IsEmpty()) return;
    const ConstData text = Bytes();
    const ConstData kept = TrimLeadingAsciiWhitespace(text);
    if (kept.Size() != text.Size()) Assign(kept.Start(), kept.Size());
    // Length 0 here means that a text of nothing but white space was cut to a lone NUL; the
    // present-but-empty string returned at the top.
    if (Length() == 0) MakeNull();
}

void Stringy::StripLeadingAndTrailingWhite() {
    const std::uint32_t length = Length();
    std::uint32_t first = 0;
    while (first < length && IsWhite(data_[first]))
        ++first;
    // The leading scan stops at the first NUL (or the end), and only white space came before it.
    if (first == length || data_[first] == '\0') {
        MakeNull();
        return;
    }
    std::uint32_t end = length;
    // Needs no lower bound: data_[first] is neither white nor NUL, so the scan stops at first + 1
    // at the latest.
    while (IsWhite(data_[end - 1]))
        --end;
    if (first != 0 || end != length) Assign(data_ + first, end - first);
}

std::uint32_t Stringy::Replace(char from, char to) {
    std::uint32_t count = 0;
    for (std::uint32_t index = 0; index < Length(); ++index) {
        if (data_[index] != from) continue;
        // The size stays the same even when `to` is NUL: "a,b" with its comma replaced keeps
        // length 3, though NUL-terminated reads see only "a".
        data_[index] = to;
        ++count;
    }
    return count;
}

void Stringy::MakeUpper() {
    // toupper takes only EOF and values of unsigned char, so a negative char has to be converted
    // first.
    for (std::uint32_t index = 0; index < Length(); ++index)
        data_[index] = static_cast<char>(std::toupper(static_cast<unsigned char>(data_[index])));
}

void Stringy::MakeLower() {
    for (std::uint32_t index = 0; index < Length(); ++index)
        data_[index] = static_cast<char>(std::tolower(static_cast<unsigned char>(data_[index])));
}

std::uint32_t Stringy::SplitSeparatedStringsIntoArray(const char* text, char separator,
                                                      std::vector<Stringy>& pieces,
                                                      std::uint32_t maximum, bool strip) {
    if (maximum == 0 || text == nullptr || *text == '\0') return 0;
    std::uint32_t count = 0;
    // With ',' the text "a,,b" gives "a", null and "b", and "a," gives "a" and null: the piece
    // after the last separator counts even when empty.
    for (const char* start = text; count < maximum;) {
        const char* end = start;
        while (*end != separator && *end != '\0')
            ++end;
        // In a NUL-separated list an empty piece is the list's terminating second NUL.
        if (separator == '\0' && end == start) break;
        Stringy piece(start, static_cast<std::size_t>(end - start));
        if (strip) piece.StripLeadingAndTrailingWhite();
        pieces.push_back(std::move(piece));
        ++count;
        if (separator != '\0' && *end == '\0') break;
        // With NUL as separator this steps past a terminator; the next read stays within the list
        // only if a second NUL or `maximum` ends the split in time.
        start = end + 1;
    }
    return count;
}

void Stringy::Assign(const void* bytes, std::size_t length) {
    if (length > maximumLength) throw StringyLengthTooLong();
    // Cannot wrap: the largest length 0xFFFFFFFE gives 0xFFFFFFFF. A text of 127 bytes has size
    // 128 and stays inline; one of 128 bytes goes to the heap.
    const auto size = static_cast<std::uint32_t>(length + 1);
    if (size <= inlineCapacity) {
        // The source may be the inline buffer itself or the heap array freed below.
        std::memmove(inline_, bytes, length);
        // Written after the move, as the source may share this buffer: assigning Data() + 2 of
        // "abcdef" moves 4 bytes, and a NUL put at index 4 first would destroy the "e".
        inline_[length] = '\0';
        if (!IsInline()) delete[] data_;
        data_ = inline_;
    } else {
        auto heap = std::make_unique<char[]>(size);
        std::memcpy(heap.get(), bytes, length);
        heap[length] = '\0';
        if (!IsInline()) delete[] data_;
        data_ = heap.release();
    }
    size_ = size;
}

void Stringy::Append(const void* bytes, std::size_t length) {
    if (length == 0) return;
    const std::size_t oldLength = Length();
    // Subtracting cannot wrap because oldLength is within the maximum, whereas oldLength + length
    // could.
    if (length > maximumLength - oldLength) throw StringyLengthTooLong();
    const auto size = static_cast<std::uint32_t>(oldLength + length + 1);
    if (size <= inlineCapacity) {
        // Growing text that fits inline was inline (or null) before.
        if (IsNull()) data_ = inline_;
        std::memmove(inline_ + oldLength, bytes, length);
        inline_[oldLength + length] = '\0';
    } else {
        // The array has no spare room, so each append to a long text allocates and copies all of
        // it again.
        auto heap = std::make_unique<char[]>(size);
        // memcpy must not be given a null pointer, even for 0 bytes, and data_ is null for a null
        // string.
        if (oldLength) std::memcpy(heap.get(), data_, oldLength);
        std::memcpy(heap.get() + oldLength, bytes, length);
        heap[oldLength + length] = '\0';
        if (!IsInline()) delete[] data_;
        data_ = heap.release();
    }
    size_ = size;
}

void Stringy::TakeOver(Stringy& other) noexcept {
    // Inline text has to be copied, as other.data_ points into the other object; a heap array just
    // changes hands. A null source takes the second branch and passes on null and 0.
    if (other.IsInline()) {
        std::memcpy(inline_, other.inline_, other.size_);
        data_ = inline_;
    } else {
        data_ = other.data_;
    }
    size_ = other.size_;
    // Without this the destructor of `other` would free the array now held here.
    other.data_ = nullptr;
    other.size_ = 0;
}

void Stringy::MakeNull() {
    if (!IsInline()) delete[] data_;
    data_ = nullptr;
    size_ = 0;
}

// The copy keeps a present-but-empty `left` as it is, so "" plus null is present-but-empty, not
// null.
Stringy operator+(const Stringy& left, const Stringy& right) {
    Stringy sum(left);
    sum += right;
    return sum;
}

Stringy operator+(const Stringy& left, char right) {
    Stringy sum(left);
    sum += right;
    return sum;
}
