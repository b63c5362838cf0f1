// The byte loop and the line rules shared by both engines' head readers. A head arrives in
// blocks; each byte is examined once, lines are parsed as they complete, and the loop stops at
// the empty line that ends the head. The two engines differ only in where the head's text is
// kept (HeadText) and in how a few values are taken (HeadReaderKind).
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

enum class HeadReaderKind { RequestEngine, GetEngine };

// The fields the engines act on; each is set only when its line is seen.
struct HeadFields {
    int* status;
    unsigned long long* contentLength;
    bool* hasContentLength;
    bool* chunked;
    bool* keepAlive;
    CopiedUString<UTF8>* serverChallenge;
    CopiedUString<UTF8>* proxyChallenge;
    CopiedUString<UTF8>* location;
};

// Where a head's text grows: every byte but the LF of a CR LF pair.
class HeadText {
public:
    virtual void Add(char c) = 0;
    virtual UStringRef<UTF8> Text() const = 0;

protected:
    ~HeadText() = default;
};

// Consumes bytes of `block` until the head ends (returning 1) or the block is used up (0). `rest`
// and `restLength` then give the unconsumed bytes (the body's start), `lastChar` the last byte
// consumed, kept by the caller across blocks. A NULL or negative-length block is an empty one.
int ScanHeadBlock(HeadReaderKind kind, HeadText& text, char* block, int length, char** rest,
                  int* restLength, char* lastChar, int& lineStart, int& lineCount,
                  const HeadFields& fields);

// The ASCII letters of the bytes in lower case, in place.
void LowerAsciiInPlace(char* text, std::size_t length);
