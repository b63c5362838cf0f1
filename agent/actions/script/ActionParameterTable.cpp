// ActionParameterTable: parsing definitions, percent-decoding names and values through the
// content exchange set, and deciphering secure values.
#include "agent/actions/script/ActionParameterTable.h"

#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/base64/Base64.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/StringReceiver.h"

#include <algorithm>

namespace {

ActionParameterTable::FromUTF8Function utf8ToZqv = &ClientUTF8ToZqv;
ActionParameterTable::ToUTF8Function zqvToUTF8 = &ClientZqvToUTF8;

constexpr std::string_view cSecureWord = "secure";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

// A hexadecimal digit's value; any other character counts as 0.
unsigned HexValue(char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return Ascii::HexDigits().Contains(byte) ? Ascii::HexDigitValue(byte) : 0;
}

// Each "%" and the two characters after it become one byte; false when fewer than two follow.
bool DecodePercentBytes(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '%') {
            out += text[at++];
            continue;
        }
        if (text.size() - at - 1 < 2) return false;
        out += static_cast<char>(HexValue(text[at + 1]) * 16 + HexValue(text[at + 2]));
        at += 3;
    }
    return true;
}

// The name's escapes taken as bytes of the content exchange set, made UTF-8; false when the
// character-set layer refuses the text.
bool DecodeName(std::string_view name, std::string& out) {
    try {
        out = UTF8ToStd(PercentDecodeToUTF8WithEncoding(
                            StdToUTF8Ref(name), GetZQVNamedTextEncoding(), CharacterSet::Substitute)
                            .Ref());
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

} // namespace

void ActionParameterTable::SetTranscodeFunctions(FromUTF8Function, FromUTF8Function toZqv,
                                                 ToUTF8Function fromZqv) {
    utf8ToZqv = toZqv;
    zqvToUTF8 = fromZqv;
}

ActionParameterTable::APAddError ActionParameterTable::Add(std::string_view text,
                                                           bool decodePercent) {
    // The definition ends with the value's closing quote; trailing white space does not count.
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    if (last == std::string_view::npos || text[last] != '"') return syntaxError;
    std::size_t at = SkipBlanks(text, 0);
    if (at >= text.size() || text[at] != '"') return syntaxError;
    const std::size_t nameEnd = text.find('"', at + 1);
    if (nameEnd == std::string_view::npos) return syntaxError;
    const std::string_view name = text.substr(at + 1, nameEnd - at - 1);
    if (name.empty() || name.find('=') != std::string_view::npos) return syntaxError;
    at = SkipBlanks(text, nameEnd + 1);
    if (at >= text.size() || text[at] != '=') return syntaxError;
    at = SkipBlanks(text, at + 1);
    if (at >= text.size()) return syntaxError;
    bool secure = false;
    const std::string_view rest = text.substr(at);
    if (rest.size() >= cSecureWord.size() + 2 &&
        Ascii::EqualIgnoringCase(ConstData(rest.substr(0, cSecureWord.size())),
                                 ConstData(cSecureWord)) &&
        rest[cSecureWord.size()] == ' ' && rest[cSecureWord.size() + 1] == '"') {
        secure = true;
        at += cSecureWord.size() + 2;
    } else {
        if (text[at] != '"') return syntaxError;
        ++at;
    }
    // The value runs to the last quote, so it may hold quotes itself.
    if (at > last) return syntaxError;
    std::string value(text.substr(at, last - at));

    std::string decodedName;
    if (!DecodeName(name, decodedName)) return transcodeFailure;
    std::string_view existing;
    bool existingSecure = false;
    if (Find(decodedName, existing, existingSecure)) return nameExists;

    if (decodePercent && value.find('%') != std::string::npos) {
        std::string zqv;
        if (utf8ToZqv == nullptr ||
            !utf8ToZqv(StdToUTF8Ref(value), zqv, "ActionParameterTable::Add"))
            return transcodeFailure;
        std::string bytes;
        if (!DecodePercentBytes(zqv, bytes)) return syntaxError;
        if (zqvToUTF8 == nullptr || !zqvToUTF8(bytes, value, "ActionParameterTable::Add"))
            return transcodeFailure;
    }
    items.push_back({std::move(decodedName), std::move(value), secure});
    return added;
}

bool ActionParameterTable::Find(std::string_view name, std::string_view& value,
                                bool& secure) const {
    for (const ActionParameterItem& item : items) {
        if (!Ascii::EqualIgnoringCase(ConstData(item.name), ConstData(name))) continue;
        value = item.value;
        secure = item.secure;
        return true;
    }
    return false;
}

bool ActionParameterTable::HaveSecureActionParameter() const {
    return std::any_of(items.begin(), items.end(),
                       [](const ActionParameterItem& item) { return item.secure; });
}

void ActionParameterTable::DecryptSecureActionParameters(const STDFileTransform& transform) {
    if (decryptionState == deciphered) return;
    if (decryptionState == deciphering) throw ActionParameterDecryptionFailure(0);
    if (decryptionState != notDeciphered) return;
    // A failure below leaves the state here, so that every later call fails alike.
    decryptionState = deciphering;
    if (transform.Type() != STDFileTransform::encrypted) throw ActionParameterDecryptionFailure(0);
    for (ActionParameterItem& item : items) {
        if (!item.secure) continue;
        std::string plain;
        try {
            const std::vector<unsigned char> enciphered = Base64Decode(ConstData(item.value));
            StringReceiver collector(plain);
            STDFileDecoder decoder;
            StartReceiveAndEnd(decoder(collector, transform),
                               ConstData(enciphered.data(), enciphered.size()));
        } catch (...) {
            throw ActionParameterDecryptionFailure(0);
        }
        std::string text;
        if (zqvToUTF8 == nullptr ||
            !zqvToUTF8(plain, text, "ActionParameterTable::DecryptSecureActionParameters"))
            throw ActionParameterDecryptionFailure(0);
        item.value = std::move(text);
    }
    decryptionState = deciphered;
}

void ActionParameterTable::MarkPreDownloadEntries() {
    preDownloadCount = items.size();
}

void ActionParameterTable::RemovePreDownloadEntries() {
    if (items.size() > preDownloadCount) items.resize(preDownloadCount);
}
