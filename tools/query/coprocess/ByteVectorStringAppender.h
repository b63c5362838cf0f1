// ByteVectorStringAppender: appends UTF-8 text to the end of a byte vector that it is bound to;
// the query co-process builds its responses with it.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <string_view>
#include <vector>

class ByteVectorStringAppender {
public:
    explicit ByteVectorStringAppender(std::vector<unsigned char>& bytes) : bytes(bytes) {}

    void Append(const UStringRef<UTF8>& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    void Append(std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

private:
    std::vector<unsigned char>& bytes;
};
