// Helpers of the typed JSON tests: writing through a JSONWriter into a std::string, parsing text
// into a tree, and a small record type that serialises itself both ways through one template.
#pragma once

#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/formats/jsonserial/JSONSerialize.h"
#include "foundation/formats/url/URL.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace TypedJSONTest {

inline UStringRef<UTF8> Ref(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

inline std::string Str(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// The document that `write` produces between BeginDocument and EndDocument.
inline std::string Written(const std::function<void(JSONWriter&)>& write) {
    UStringBuilder<UTF8> collector;
    JSONWriter writer(collector);
    writer.BeginDocument();
    write(writer);
    writer.EndDocument();
    return Str(collector.Finish().Ref());
}

// One value written as a whole document.
template <class T>
std::string WrittenValue(const T& value) {
    return Written([&](JSONWriter& writer) { JSONSerialize(writer, value); });
}

inline SharingPtr<JSONValue> Parse(const std::string& text) {
    return ParseJSONToTree(Ref(text));
}

// Byte order of texts, for sets of texts.
struct TextLess {
    bool operator()(const CopiedUString<UTF8>& a, const CopiedUString<UTF8>& b) const {
        return Str(a.Ref()) < Str(b.Ref());
    }
};

// A record as the subsystems write theirs: one template for both directions.
struct Download {
    CopiedUString<UTF8> name;
    URL url;
    std::uint32_t size = 0;
    bool verified = false;
    NullOr<CopiedUString<UTF8>> note;
    std::vector<std::int64_t> chunks;
    std::set<CopiedUString<UTF8>, TextLess> mirrors;
};

template <class S, class R>
void SerializeDownload(S& s, R& download) {
    BeginObject(s);
    JSONSerialize(s, "name", download.name);
    JSONSerialize(s, "url", download.url);
    JSONSerialize(s, "size", download.size);
    JSONSerialize(s, "verified", download.verified);
    JSONSerialize(s, "note", download.note);
    JSONSerialize(s, "chunks", download.chunks);
    JSONSerialize(s, "mirrors", download.mirrors);
    EndObject(s);
}

inline void JSONSerialize(JSONWriter& writer, const Download& download) {
    SerializeDownload(writer, download);
}
inline void JSONSerialize(const SharingPtr<JSONValue>& node, Download& download) {
    SerializeDownload(node, download);
}

} // namespace TypedJSONTest
