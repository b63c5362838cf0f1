// Encoding lists: each name is tried in turn; a name fits when the bytes are valid UTF-8 under a
// UTF-8 name, or convert without an invalid character from the set another name opens. Any
// failure of a name (it cannot be opened, is too long, or the bytes do not convert) only moves on
// to the next name.
#include "relevance/types/binary/EncodingLists.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/encodings/BinaryStringErrors.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/textops/TextSplitting.h"
#include "relevance/types/core/StringFunctions.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

ConstData BytesOf(const UStringRef<UTF8>& text) {
    return ConstData(text.begin(), text.end());
}

// The names of a list, trimmed, without the empty ones, in the order written.
std::vector<UStringRef<UTF8>> NamesOf(const inspector_string& list) {
    return Split(list.Text(), U8(";"), true, false);
}

// The bytes as UTF-8 text read in the set `name` opens, stopping at the first invalid character;
// nothing when the name cannot be opened or the bytes do not convert. A UTF-8 set under another
// alias copies its input unchecked, so the result is validated too.
std::optional<AutoUString<UTF8>> ConvertedFrom(const UStringRef<UTF8>& name,
                                               const binary_string& bytes) {
    AutoUString<UTF8> converted;
    try {
        const UStringRef<Binary8Bit> data = bytes.Bytes();
        const UStringRef<IANANamedTextEncoding> text(IANANamedTextEncoding(BytesOf(name)),
                                                     data.begin(), data.end());
        converted = Transcoder<UTF8, IANANamedTextEncoding>()(text, CharacterSet::Stop);
    } catch (const DebuggableException&) {
        return std::nullopt;
    }
    if (ValidateEncoding(converted.Ref()).IsFailure()) return std::nullopt;
    return std::optional<AutoUString<UTF8>>(std::move(converted));
}

bool Fits(const UStringRef<UTF8>& name, const binary_string& bytes) {
    if (IsUTF8Encoding(name)) return bytes.IsValidUTF8();
    return ConvertedFrom(name, bytes).has_value();
}

// The text of the bytes in `name`, when they fit it.
std::optional<inspector_string> TextIn(const UStringRef<UTF8>& name, const binary_string& bytes) {
    if (IsUTF8Encoding(name)) {
        if (!bytes.IsValidUTF8()) return std::nullopt;
        return bytes.GetInspectorString();
    }
    std::optional<AutoUString<UTF8>> text = ConvertedFrom(name, bytes);
    if (!text) return std::nullopt;
    return AsPlainInspectorString(ConstData(text->begin(), text->end()));
}

// Whether a single name can be tried: not empty and not a list.
bool IsSingleName(const inspector_string& name) {
    const ConstData bytes = name.Bytes();
    return !bytes.IsEmpty() && std::find(bytes.begin(), bytes.end(), ';') == bytes.end();
}

} // namespace

bool IsUTF8Encoding(const UStringRef<UTF8>& name) {
    const ConstData bytes = BytesOf(name);
    return Ascii::EqualIgnoringCase(bytes, ConstData("UTF-8")) ||
           Ascii::EqualIgnoringCase(bytes, ConstData("UTF8"));
}

boolean TestMultiEncoding(const inspector_string& names, const binary_string& bytes) {
    for (const UStringRef<UTF8>& name : NamesOf(names)) {
        if (!name.IsEmpty() && Fits(name, bytes)) return boolean(true);
    }
    return boolean(false);
}

inspector_string TranscodingMulti(const inspector_string& names, const binary_string& bytes) {
    for (const UStringRef<UTF8>& name : NamesOf(names)) {
        if (name.IsEmpty()) continue;
        if (std::optional<inspector_string> text = TextIn(name, bytes)) return *text;
    }
    throw UnrepresentableBinaryString();
}

boolean TestEncoding(const inspector_string& name, const binary_string& bytes) {
    return boolean(IsSingleName(name) && Fits(name.Text(), bytes));
}

inspector_string Transcoding(const inspector_string& name, const binary_string& bytes) {
    if (!IsSingleName(name)) throw UnrepresentableBinaryStringEncoding();
    if (IsUTF8Encoding(name.Text())) return bytes.GetInspectorString();
    if (std::optional<inspector_string> text = TextIn(name.Text(), bytes)) return *text;
    throw UnrepresentableBinaryString();
}
