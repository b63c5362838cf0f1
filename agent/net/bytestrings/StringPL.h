// StringPL: a small byte string held by one pointer to a NUL-terminated character buffer. The
// buffer carries an 8-byte header (capacity, then length) just before the characters, so the
// pointer alone is a C string and the object is one pointer wide. Empty strings share one static
// buffer that is never freed. Every bad index or count throws StringPLOutOfBoundsException and
// leaves the string as it was.
#pragma once

#include "agent/net/bytestrings/StringPLOutOfBoundsException.h"

#include <cstdint>

// The header in front of every buffer: the bytes allocated for characters (terminator included)
// and the number of characters before the terminator.
struct BufferInfo {
    std::uint32_t capacity;
    std::uint32_t length;
};

// The header of a buffer made by AllocateStringBufferOfSize (the 8 bytes before `text`).
BufferInfo* GetBufferInfoOfString(char* text);
// A character buffer of `size` bytes with its capacity recorded and length 0. Sizes 0 and 1 give
// the shared empty buffer; a size above 4294967287 throws StringPLOutOfBoundsException.
char* AllocateStringBufferOfSize(std::uint64_t size);
// Frees a buffer of AllocateStringBufferOfSize; the shared empty buffer is kept.
void DeleteStringBuffer(char* text);

class StringPL {
public:
    StringPL();
    // A copy of a NUL-terminated text; null gives the empty string.
    StringPL(const char* text);
    // `count` bytes: copied up to a NUL in the source, the rest NULs; length `count`. Null gives
    // the empty string; a count of 4294967295 throws.
    StringPL(const char* text, unsigned count);
    StringPL(const StringPL& other);
    ~StringPL();

    // Assigning a part of the own text is safe: the old buffer is freed after the copy.
    StringPL& operator=(const char* text);
    StringPL& operator=(const StringPL& other);

    const char* AsChar() const { return fText; }
    operator const char*() const { return fText; }
    int GetLength() const;
    unsigned GetBufferLength() const;
    // Sets the recorded length only; a length that leaves no room for the terminator throws.
    void SetStringLength(unsigned length);
    bool IsEmpty() const { return GetLength() == 0; }
    void MakeEmpty();
    // The byte at `index`; throws unless 0 <= index < length.
    char GetAt(int index) const;

    StringPL& operator+=(const char* text);
    // Appends `count` bytes: copied up to a NUL in the source, the rest NULs.
    void Append(const char* text, unsigned count);
    StringPL operator+(const char* text) const;
    // printf-style formatting. The arguments may point into this string's own text.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void MakeUpper();
    void MakeLower();

    // At most `count` characters from `start`; throws for a negative start or count, or a start
    // beyond the length.
    StringPL Mid(int start, int count) const;
    StringPL Mid(int start) const;
    StringPL Left(int count) const;
    StringPL Right(int count) const;

    // The index found, or -1.
    int Find(const char* text, int start = 0) const;
    int Find(char c, int start = 0) const;
    int FindNoCase(const char* text, int start = 0) const;
    // Searches backwards from index length - 1 - fromEnd.
    int ReverseFind(char c, int fromEnd = 0) const;
    bool Contains(const char* text) const { return Find(text, 0) != -1; }
    bool Contains(char c) const { return Find(c, 0) != -1; }
    bool ContainsNoCase(const char* text) const { return FindNoCase(text, 0) != -1; }

    // Every occurrence, left to right without overlap; nothing for an empty `oldText`.
    void Replace(const char* oldText, const char* newText);
    void ReplaceNoCase(const char* oldText, const char* newText);

    // Below, at or above 0 as this string sorts before, with or after `text` (null is "").
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    bool Equals(const char* text) const { return Compare(text) == 0; }
    bool EqualsIgnoringCase(const char* text) const { return CompareNoCase(text) == 0; }

private:
    char* RoomFor(std::uint64_t newLength) const;
    void Adopt(char* buffer);

    char* fText;
};

bool operator==(const StringPL& a, const StringPL& b);
bool operator!=(const StringPL& a, const StringPL& b);
bool operator<(const StringPL& a, const StringPL& b);
bool operator>(const StringPL& a, const StringPL& b);
bool operator<=(const StringPL& a, const StringPL& b);
bool operator>=(const StringPL& a, const StringPL& b);
bool operator==(const StringPL& a, const char* b);
bool operator!=(const StringPL& a, const char* b);
bool operator<(const StringPL& a, const char* b);
bool operator>(const StringPL& a, const char* b);
bool operator<=(const StringPL& a, const char* b);
bool operator>=(const StringPL& a, const char* b);
bool operator==(const char* a, const StringPL& b);
bool operator!=(const char* a, const StringPL& b);
bool operator<(const char* a, const StringPL& b);
bool operator>(const char* a, const StringPL& b);
bool operator<=(const char* a, const StringPL& b);
bool operator>=(const char* a, const StringPL& b);
