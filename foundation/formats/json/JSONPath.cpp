// The JSON path walker. The path is read left to right, one step at a time, and each step
// replaces the current value by one of its members or elements. Every step is checked for its
// form before it looks into the tree.
#include "foundation/formats/json/JSONPath.h"

#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <string>

namespace {

using Byte = std::uint8_t;

SharingPtr<JSONValue> FindMember(UStringRef<UTF8> key, const SharingPtr<JSONValue>& value) {
    const JSONObject& object = Get<JSONObject>(value);
    const auto found = object.find(key);
    if (found == object.end()) throw InvalidJSONPath();
    return found->second;
}

// A quoted key, quotes included: the body between them read as the body of a JSON string, with
// \' standing for a single quote.
SharingPtr<JSONValue> DecodeQuotedKey(const Byte* begin, const Byte* end) {
    std::string document = "\"";
    for (const Byte* p = begin + 1; p != end - 1; ++p) {
        if (*p == '\\' && p + 1 != end - 1 && p[1] == '\'') continue;
        document += static_cast<char>(*p);
    }
    document += '"';
    const auto* bytes = reinterpret_cast<const Byte*>(document.data());
    SharingPtr<JSONValue> key = ParseJSONToTree(UStringRef<UTF8>(bytes, bytes + document.size()));
    if (key->Kind() != JSONKind::String) throw InvalidJSONPath();
    return key;
}

class PathWalk {
public:
    PathWalk(const UStringRef<UTF8>& path, SharingPtr<JSONValue> root)
        : p_(path.begin()), end_(path.begin() + path.SizeInUnits()), current_(root) {}

    SharingPtr<JSONValue> Run() {
        if (p_ == end_ || *p_ != '$') throw InvalidJSONPath();
        ++p_;
        if (p_ != end_ && *p_ == '.') ++p_;
        while (p_ != end_) {
            if (*p_ == '[')
                BracketStep();
            else
                NameStep();
        }
        return current_;
    }

private:
    const Byte* Find(const Byte* from, auto stops) const {
        while (from != end_ && !stops(*from))
            ++from;
        return from;
    }

    // A member name: the bytes up to the next '.' or '['. A '.' must be followed by more path.
    void NameStep() {
        const Byte* stop = Find(p_, [](Byte b) { return b == '.' || b == '['; });
        const UStringRef<UTF8> key(p_, stop);
        p_ = stop;
        if (p_ != end_ && *p_ == '.') SkipDot();
        current_ = FindMember(key, current_);
    }

    // "[", blanks, the content (a quoted key or an index), anything up to the first "]" after it,
    // and a '.' that may follow.
    void BracketStep() {
        ++p_;
        if (p_ == end_) throw InvalidJSONPath();
        const Byte* content = Find(p_, [](Byte b) { return b != ' '; });
        const Byte* contentEnd = content != end_ && *content == '\''
                                     ? QuotedEnd(content)
                                     : Find(content, [](Byte b) { return b == ' ' || b == ']'; });
        const Byte* close = Find(contentEnd, [](Byte b) { return b == ']'; });
        if (close == end_) throw InvalidJSONPath();
        p_ = close + 1;
        if (p_ != end_ && *p_ == '.') SkipDot();
        if (content != contentEnd && *content == '\'') {
            const SharingPtr<JSONValue> key = DecodeQuotedKey(content, contentEnd);
            current_ = FindMember(static_cast<const JSONString&>(*key).Text(), current_);
            return;
        }
        const std::uint32_t index = ReadAsciiDecimalNumeral(ConstData(content, contentEnd));
        current_ = FindJSONFromArrayIndex(index, current_);
    }

    // The end of the quoted key that starts at `quote`: just behind the next single quote that no
    // backslash precedes.
    const Byte* QuotedEnd(const Byte* quote) const {
        for (const Byte* p = quote + 1; p != end_; ++p)
            if (*p == '\'' && p[-1] != '\\') return p + 1;
        throw InvalidJSONPath();
    }

    void SkipDot() {
        ++p_;
        if (p_ == end_) throw InvalidJSONPath();
    }

    const Byte* p_;
    const Byte* end_;
    SharingPtr<JSONValue> current_;
};

} // namespace

SharingPtr<JSONValue> ParseJSONPath(const UStringRef<UTF8>& path, SharingPtr<JSONValue> root) {
    return PathWalk(path, root).Run();
}

SharingPtr<JSONValue> FindJSONFromKey(const JSONString& key, SharingPtr<JSONValue> value) {
    return FindMember(key.Text(), value);
}

SharingPtr<JSONValue> FindJSONFromArrayIndex(std::uint32_t index, SharingPtr<JSONValue> value) {
    const JSONArray& array = Get<JSONArray>(value);
    if (index >= array.size()) throw InvalidJSONPath();
    return array[index];
}
