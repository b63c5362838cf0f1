// Building elements, and the generic "html tag".
#include "relevance/inspectors/html/HTMLTags.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/Buffer.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"
#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <cstdint>
#include <limits>

namespace {

using Byte = std::uint8_t;

// Scratch memory of the running evaluation for an element of `length` bytes. Inspector memory
// is sized in 32 bits; content that refers to one operand several times can make an element
// longer, which is refused rather than cut.
Buffer Scratch(std::uint64_t length) {
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw InspectorInternalError("html/HTMLTags.cpp", __LINE__);
    auto* start = static_cast<Byte*>(Allocate_Inspector_Memory(static_cast<std::uint32_t>(length)));
    return Buffer(Data(start, start + length));
}

// The element written from `start` up to the window's cursor, as a new one-piece value.
html_rope Written(const Byte* start, const Buffer& out) {
    return html_rope_of(UTF8ToInspectorString(UStringRef<UTF8>(start, out.Cursor())));
}

// "<tag", then " attributes" when there are any.
void OpenTag(Buffer& out, ConstData tag, ConstData attributes) {
    out.Put('<');
    out << tag;
    if (attributes.IsEmpty()) return;
    out.Put(' ');
    out << attributes;
}

// The index of the generic tag split at its first white-space byte.
struct TagAndAttributes {
    ConstData tag;
    ConstData attributes;
};
TagAndAttributes Split(const inspector_string& tagWithAttributes) {
    const Byte* begin = tagWithAttributes.begin();
    const Byte* end = tagWithAttributes.End();
    const ByteSet& white = Ascii::WhiteSpace();
    const Byte* blank = std::find_if(begin, end, [&](Byte b) { return white.Contains(b); });
    if (blank == end) return {ConstData(begin, end), ConstData()};
    return {ConstData(begin, blank), ConstData(blank + 1, end)};
}

} // namespace

html_rope MakeTaggedHTML(ConstData tag, ConstData attributes, const html_rope& content) {
    if (tag.IsEmpty()) throw NoSuchObject();
    const std::uint64_t length =
        2 * std::uint64_t{tag.Size()} + attributes.Size() + content.Length() + 6;
    Buffer out = Scratch(length);
    const Byte* start = out.Cursor();
    OpenTag(out, tag, attributes);
    out.Put('>');
    out << content;
    out.Put('<');
    out.Put('/');
    out << tag;
    out.Put('>');
    return Written(start, out);
}

html_rope MakeEmptyHTMLTag(ConstData tag, ConstData attributes) {
    if (tag.IsEmpty()) throw NoSuchObject();
    Buffer out = Scratch(std::uint64_t{tag.Size()} + attributes.Size() + 4);
    const Byte* start = out.Cursor();
    OpenTag(out, tag, attributes);
    out.Put('/');
    out.Put('>');
    return Written(start, out);
}

html_rope HTMLTagOfString(const inspector_string& tagWithAttributes, Of,
                          const inspector_string& content) {
    return HTMLTagOfHTML(tagWithAttributes, Of{}, AsHTML(content));
}

html_rope HTMLTagOfHTML(const inspector_string& tagWithAttributes, Of, const html_rope& content) {
    const TagAndAttributes split = Split(tagWithAttributes);
    return MakeTaggedHTML(split.tag, split.attributes, content);
}

html_rope HTMLTag0S(const InspectorTuple2<inspector_string, inspector_string>& tagAndContent) {
    return MakeTaggedHTML(tagAndContent.First().Bytes(), ConstData(),
                          AsHTML(tagAndContent.Second()));
}

html_rope HTMLTag0H(const InspectorTuple2<inspector_string, html_rope>& tagAndContent) {
    return MakeTaggedHTML(tagAndContent.First().Bytes(), ConstData(), tagAndContent.Second());
}

html_rope
HTMLTagNE(const InspectorTuple2<inspector_string, html_attribute_list>& tagAndAttributes) {
    return MakeEmptyHTMLTag(tagAndAttributes.First().Bytes(), tagAndAttributes.Second().Bytes());
}

html_rope
HTMLTagNS(const InspectorTuple3<inspector_string, html_attribute_list, inspector_string>& element) {
    return MakeTaggedHTML(element.First().Bytes(), element.Second().Bytes(),
                          AsHTML(element.Third()));
}

html_rope
HTMLTagNH(const InspectorTuple3<inspector_string, html_attribute_list, html_rope>& element) {
    return MakeTaggedHTML(element.First().Bytes(), element.Second().Bytes(), element.Third());
}
