// Test support for the time and interval readers: views of test strings, the name of the
// failure a call ends in, and feeding a text to a streaming reader in chunks.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/lexer/Lexer.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace TimeParseTesting {

inline UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

inline ConstData Bytes(const std::string& text) {
    return ConstData(std::string_view(text));
}

// The class name of the exception `call` throws, or "none".
template <class Call>
std::string FailureOf(Call call) {
    try {
        call();
    } catch (const DebuggableException& e) {
        return e.what();
    }
    return "none";
}

// Start, the text in chunks of `chunkSize` bytes, end.
inline void FeedInChunks(Lexer& lexer, const std::string& text, std::size_t chunkSize) {
    lexer.Start();
    for (std::size_t at = 0; at < text.size(); at += chunkSize) {
        const std::size_t size = std::min(chunkSize, text.size() - at);
        lexer.Receive(ConstData(text.data() + at, size));
    }
    lexer.ReceiveEnd();
}

} // namespace TimeParseTesting
