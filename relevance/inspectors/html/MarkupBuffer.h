// MarkupBuffer: the growing byte buffer in which the html aggregates build their markup, and
// from which they make their one-piece results.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/inspectors/html/HTMLRope.h"

#include <cstdint>
#include <vector>

class MarkupBuffer {
public:
    void Clear() { bytes.clear(); }
    bool IsEmpty() const { return bytes.empty(); }
    // The bytes so far; valid until the next change.
    ConstData Bytes() const { return ConstData(bytes.data(), bytes.size()); }

    void Append(ConstData text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
    // Appends the text of the rope, piece by piece in text order.
    void Append(const rope& text);

    // A one-piece html value holding a copy of the bytes (the empty markup when there are none).
    html_rope Markup() const;

private:
    std::vector<std::uint8_t> bytes;
};
