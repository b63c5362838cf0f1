// Appending ropes to markup, and the markup as a value.
#include "relevance/inspectors/html/MarkupBuffer.h"

void MarkupBuffer::Append(const rope& text) {
    ForEachPiece(text, [&](ConstData piece) {
        Append(piece);
        return false;
    });
}

html_rope MarkupBuffer::Markup() const {
    return html_rope_of(
        UTF8ToInspectorString(UStringRef<UTF8>(bytes.data(), bytes.data() + bytes.size())));
}
