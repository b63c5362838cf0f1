// StringPL's buffers and operations. A buffer is one block: the BufferInfo header followed by the
// characters; the string keeps a pointer to the characters. Every empty string made from a request
// of fewer than 2 bytes shares sTheStringNull, which is never written after start-up and never
// freed, so any thread may hand it out.
#include "agent/net/bytestrings/StringPL.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr std::uint64_t kLargestBufferSize = 4294967287u;
constexpr std::uint64_t kFirstFormatSize = 64;

struct SharedEmptyBuffer {
    BufferInfo info;
    char text[8];
};
// Capacity 1: one terminator, and growth by doubling starts from it.
SharedEmptyBuffer sTheStringNull = {{1, 0}, {0}};

bool IsSharedEmpty(const char* text) {
    return text == sTheStringNull.text;
}

void ThrowOutOfBounds() {
    throw StringPLOutOfBoundsException();
}

BufferInfo& Info(const char* text) {
    return *GetBufferInfoOfString(const_cast<char*>(text));
}

// The capacity that holds `needed` bytes, doubling `capacity` as often as it takes.
std::uint64_t DoubledCapacity(std::uint64_t capacity, std::uint64_t needed) {
    if (needed > kLargestBufferSize) ThrowOutOfBounds();
    std::uint64_t grown = std::max<std::uint64_t>(capacity, 1);
    while (grown < needed)
        grown *= 2;
    return std::min(grown, kLargestBufferSize);
}

// Copies at most `count` bytes of `source` to `target`, stopping at a NUL in the source and
// filling the rest with NULs.
void CopyCounted(char* target, const char* source, std::uint64_t count) {
    std::uint64_t copied = 0;
    for (; copied < count && source[copied] != '\0'; ++copied)
        target[copied] = source[copied];
    std::memset(target + copied, 0, count - copied);
}

// A new buffer holding `count` bytes of `source` (counted copy) with length `count`.
char* MakeCountedBuffer(const char* source, std::uint64_t count) {
    char* buffer = AllocateStringBufferOfSize(count + 1);
    if (IsSharedEmpty(buffer)) return buffer;
    CopyCounted(buffer, source, count);
    buffer[count] = '\0';
    Info(buffer).length = static_cast<std::uint32_t>(count);
    return buffer;
}

int LoweredAscii(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
}

} // namespace

BufferInfo* GetBufferInfoOfString(char* text) {
    return reinterpret_cast<BufferInfo*>(text - sizeof(BufferInfo));
}

char* AllocateStringBufferOfSize(std::uint64_t size) {
    if (size > kLargestBufferSize) ThrowOutOfBounds();
    if (size < 2) return sTheStringNull.text;
    auto* block = static_cast<char*>(::operator new(size + sizeof(BufferInfo)));
    auto* info = reinterpret_cast<BufferInfo*>(block);
    info->capacity = static_cast<std::uint32_t>(size);
    info->length = 0;
    char* text = block + sizeof(BufferInfo);
    text[0] = '\0';
    return text;
}

void DeleteStringBuffer(char* text) {
    if (text == nullptr || IsSharedEmpty(text)) return;
    ::operator delete(text - sizeof(BufferInfo));
}

StringPL::StringPL() : fText(AllocateStringBufferOfSize(1)) {}

StringPL::StringPL(const char* text) : fText(nullptr) {
    fText = text == nullptr ? AllocateStringBufferOfSize(1)
                            : MakeCountedBuffer(text, std::strlen(text));
}

StringPL::StringPL(const char* text, unsigned count) : fText(nullptr) {
    if (count == 4294967295u) ThrowOutOfBounds();
    fText = text == nullptr ? AllocateStringBufferOfSize(1) : MakeCountedBuffer(text, count);
}

StringPL::StringPL(const StringPL& other)
    : fText(MakeCountedBuffer(other.fText, other.GetLength())) {}

StringPL::~StringPL() {
    DeleteStringBuffer(fText);
}

void StringPL::Adopt(char* buffer) {
    char* old = std::exchange(fText, buffer);
    DeleteStringBuffer(old);
}

StringPL& StringPL::operator=(const char* text) {
    if (text == fText) return *this;
    if (text == nullptr) text = "";
    Adopt(MakeCountedBuffer(text, std::strlen(text)));
    return *this;
}

StringPL& StringPL::operator=(const StringPL& other) {
    if (&other == this) return *this;
    return *this = other.fText;
}

int StringPL::GetLength() const {
    return static_cast<int>(Info(fText).length);
}

unsigned StringPL::GetBufferLength() const {
    return Info(fText).capacity;
}

void StringPL::SetStringLength(unsigned length) {
    if (length >= Info(fText).capacity) ThrowOutOfBounds();
    if (IsSharedEmpty(fText)) return; // only 0 fits, which it already holds
    Info(fText).length = length;
}

void StringPL::MakeEmpty() {
    if (IsSharedEmpty(fText)) return;
    Info(fText).length = 0;
    fText[0] = '\0';
}

char StringPL::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) ThrowOutOfBounds();
    return fText[index];
}

// The buffer for `newLength` characters plus the terminator: the own one when it is large
// enough, else a new one, its capacity doubled from the old as often as it takes, holding the
// text. The old buffer stays alive until Adopt, so a source inside it may still be read.
char* StringPL::RoomFor(std::uint64_t newLength) const {
    const std::uint64_t needed = newLength + 1;
    if (needed <= Info(fText).capacity) return fText;
    char* buffer = AllocateStringBufferOfSize(DoubledCapacity(Info(fText).capacity, needed));
    std::memcpy(buffer, fText, static_cast<std::size_t>(GetLength()) + 1);
    return buffer;
}

StringPL& StringPL::operator+=(const char* text) {
    if (text != nullptr) Append(text, static_cast<unsigned>(std::strlen(text)));
    return *this;
}

void StringPL::Append(const char* text, unsigned count) {
    if (text == nullptr || count == 0) return;
    const std::uint64_t length = Info(fText).length;
    char* buffer = RoomFor(length + count);
    CopyCounted(buffer + length, text, count);
    buffer[length + count] = '\0';
    Info(buffer).length = static_cast<std::uint32_t>(length + count);
    if (buffer != fText) Adopt(buffer);
}

StringPL StringPL::operator+(const char* text) const {
    StringPL result(*this);
    result += text;
    return result;
}

// The text is formatted into a new buffer that replaces the old one only at the end, so the
// arguments may point into the string's own text.
// The text goes into a new buffer that replaces the own one only at the end, so the arguments may
// point into the string's own text.
void StringPL::Format(const char* format, ...) {
    // A buffer smaller than the first attempt is replaced; a larger one is used to its capacity.
    std::uint64_t attempt = kFirstFormatSize;
    std::uint64_t size = std::max<std::uint64_t>(attempt, Info(fText).capacity);
    for (;;) {
        char* buffer = AllocateStringBufferOfSize(size);
        va_list arguments;
        va_start(arguments, format);
        const int written = std::vsnprintf(buffer, size - 1, format, arguments);
        va_end(arguments);
        if (written >= 0 && static_cast<std::uint64_t>(written) < size - 1) {
            Info(buffer).length = static_cast<std::uint32_t>(written);
            Adopt(buffer);
            return;
        }
        DeleteStringBuffer(buffer);
        if (written < 0) ThrowOutOfBounds();
        while (attempt <= size)
            attempt *= 2;
        size = attempt; // past the largest size the allocator throws
    }
}

void StringPL::MakeUpper() {
    for (int at = 0; at < GetLength(); ++at)
        fText[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(fText[at])));
}

void StringPL::MakeLower() {
    for (int at = 0; at < GetLength(); ++at)
        fText[at] = static_cast<char>(std::tolower(static_cast<unsigned char>(fText[at])));
}

StringPL StringPL::Mid(int start, int count) const {
    if (start < 0 || start > GetLength() || count < 0) ThrowOutOfBounds();
    return StringPL(fText + start, static_cast<unsigned>(std::min(count, GetLength() - start)));
}

StringPL StringPL::Mid(int start) const {
    if (start < 0 || start > GetLength()) ThrowOutOfBounds();
    return Mid(start, GetLength() - start);
}

StringPL StringPL::Left(int count) const {
    if (count < 0) ThrowOutOfBounds();
    return StringPL(fText, static_cast<unsigned>(std::min(count, GetLength())));
}

StringPL StringPL::Right(int count) const {
    if (count < 0) ThrowOutOfBounds();
    const int kept = std::min(count, GetLength());
    return StringPL(fText + GetLength() - kept, static_cast<unsigned>(kept));
}

int StringPL::Find(const char* text, int start) const {
    if (start < 0) ThrowOutOfBounds();
    if (text == nullptr) text = "";
    const int wanted = static_cast<int>(std::strlen(text));
    for (int at = start; at <= GetLength() - wanted; ++at)
        if (std::memcmp(fText + at, text, static_cast<std::size_t>(wanted)) == 0) return at;
    return -1;
}

int StringPL::Find(char c, int start) const {
    if (start < 0) ThrowOutOfBounds();
    for (int at = start; at < GetLength(); ++at)
        if (fText[at] == c) return at;
    return -1;
}

int StringPL::FindNoCase(const char* text, int start) const {
    if (start < 0) ThrowOutOfBounds();
    if (text == nullptr) text = "";
    const int wanted = static_cast<int>(std::strlen(text));
    for (int at = start; at <= GetLength() - wanted; ++at)
        if (Mid(at, wanted).CompareNoCase(text) == 0) return at;
    return -1;
}

int StringPL::ReverseFind(char c, int fromEnd) const {
    if (fromEnd < 0) ThrowOutOfBounds();
    for (int at = GetLength() - 1 - fromEnd; at >= 0; --at)
        if (fText[at] == c) return at;
    return -1;
}

void StringPL::Replace(const char* oldText, const char* newText) {
    if (oldText == nullptr || *oldText == '\0') return;
    if (newText == nullptr) newText = "";
    const std::uint64_t oldLength = std::strlen(oldText);
    const std::uint64_t newLength = std::strlen(newText);
    std::uint64_t matches = 0;
    for (int at = Find(oldText, 0); at != -1; at = Find(oldText, at + static_cast<int>(oldLength)))
        ++matches;
    if (matches == 0) return;
    const std::uint64_t length = GetLength() - matches * oldLength + matches * newLength;
    char* buffer = AllocateStringBufferOfSize(length + 1);
    char* out = buffer;
    int from = 0;
    for (int at = Find(oldText, 0); at != -1;
         at = Find(oldText, at + static_cast<int>(oldLength))) {
        out = std::copy(fText + from, fText + at, out);
        out = std::copy(newText, newText + newLength, out);
        from = at + static_cast<int>(oldLength);
    }
    out = std::copy(fText + from, fText + GetLength(), out);
    *out = '\0';
    if (!IsSharedEmpty(buffer)) Info(buffer).length = static_cast<std::uint32_t>(length);
    Adopt(buffer);
}

void StringPL::ReplaceNoCase(const char* oldText, const char* newText) {
    if (oldText == nullptr || *oldText == '\0') return;
    if (newText == nullptr) newText = "";
    const StringPL wanted(oldText);
    const StringPL replacement(newText);
    const int oldLength = wanted.GetLength();
    for (int at = FindNoCase(wanted, 0); at != -1;
         at = FindNoCase(wanted, at + replacement.GetLength())) {
        StringPL rebuilt = Left(at);
        rebuilt.Append(replacement, static_cast<unsigned>(replacement.GetLength()));
        const StringPL rest = Mid(at + oldLength);
        rebuilt.Append(rest, static_cast<unsigned>(rest.GetLength()));
        std::swap(fText, rebuilt.fText);
    }
}

int StringPL::Compare(const char* text) const {
    if (text == fText) return 0;
    if (text == nullptr) text = "";
    const auto mine = static_cast<unsigned char>(fText[0]);
    const auto theirs = static_cast<unsigned char>(text[0]);
    if (mine != theirs) return mine - theirs;
    if (mine == 0) return 0;
    return std::strcmp(fText + 1, text + 1);
}

int StringPL::CompareNoCase(const char* text) const {
    if (text == fText) return 0;
    if (text == nullptr) text = "";
    const int mine = LoweredAscii(static_cast<unsigned char>(fText[0]));
    const int theirs = LoweredAscii(static_cast<unsigned char>(text[0]));
    if (mine != theirs) return mine - theirs;
    if (mine == 0) return 0;
    return strcasecmp(fText + 1, text + 1);
}

bool operator==(const StringPL& a, const StringPL& b) {
    return a.Compare(b.AsChar()) == 0;
}
bool operator!=(const StringPL& a, const StringPL& b) {
    return a.Compare(b.AsChar()) != 0;
}
bool operator<(const StringPL& a, const StringPL& b) {
    return a.Compare(b.AsChar()) < 0;
}
bool operator>(const StringPL& a, const StringPL& b) {
    return a.Compare(b.AsChar()) > 0;
}
bool operator<=(const StringPL& a, const StringPL& b) {
    return a.Compare(b.AsChar()) <= 0;
}
bool operator>=(const StringPL& a, const StringPL& b) {
    return a.Compare(b.AsChar()) >= 0;
}
bool operator==(const StringPL& a, const char* b) {
    return a.Compare(b) == 0;
}
bool operator!=(const StringPL& a, const char* b) {
    return a.Compare(b) != 0;
}
bool operator<(const StringPL& a, const char* b) {
    return a.Compare(b) < 0;
}
bool operator>(const StringPL& a, const char* b) {
    return a.Compare(b) > 0;
}
bool operator<=(const StringPL& a, const char* b) {
    return a.Compare(b) <= 0;
}
bool operator>=(const StringPL& a, const char* b) {
    return a.Compare(b) >= 0;
}
bool operator==(const char* a, const StringPL& b) {
    return b.Compare(a) == 0;
}
bool operator!=(const char* a, const StringPL& b) {
    return b.Compare(a) != 0;
}
bool operator<(const char* a, const StringPL& b) {
    return b.Compare(a) > 0;
}
bool operator>(const char* a, const StringPL& b) {
    return b.Compare(a) < 0;
}
bool operator<=(const char* a, const StringPL& b) {
    return b.Compare(a) >= 0;
}
bool operator>=(const char* a, const StringPL& b) {
    return b.Compare(a) <= 0;
}
