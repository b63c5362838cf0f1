// The byte loop and the line rules shared by both engines' head readers. A head arrives in
// blocks; each byte is examined once, lines are parsed as they complete, and the loop stops at
// the empty line that ends the head. The two engines differ only in where the head's text is
// kept (HeadText) and in how a few values are taken (HeadReaderKind).
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstddef>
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

// The most bytes a head's text may hold in either engine. An answer whose head goes on past it
// is no answer the agent can use, and reading on would only grow the text as long as the server
// (or anyone on its path) sends.
inline constexpr std::size_t longestAnswerHead = 64 * 1024;

// What a head reader found in a block.
enum HeadScanResult : int {
    HeadIncomplete = 0,
    HeadEnded = 1,
    // The head's text would grow past longestAnswerHead: the transfer fails.
    HeadTooLong = -1,
};

// Consumes bytes of `block` until the head ends (HeadEnded), the block is used up
// (HeadIncomplete) or the head's text is full (HeadTooLong, before the byte that would not fit).
// `rest` and `restLength` then give the unconsumed bytes (the body's start), `lastChar` the last
// byte consumed, kept by the caller across blocks. A NULL or negative-length block is an empty
// one.
int ScanHeadBlock(HeadReaderKind kind, HeadText& text, char* block, int length, char** rest,
                  int* restLength, char* lastChar, int& lineStart, int& lineCount,
                  const HeadFields& fields);

// The ASCII letters of the bytes in lower case, in place.
void LowerAsciiInPlace(char* text, std::size_t length);
