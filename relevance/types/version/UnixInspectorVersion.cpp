// The representation of relevance versions: construction from bytes, padding, the string form
// and the comparisons that choose between the dotted and the text order.
#include "relevance/types/version/UnixInspectorVersion.h"

#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "foundation/text/transcoding/Transcoder.h"
#include "foundation/text/versions/LinuxCompareVersions.h"
#include "relevance/types/core/StringFunctions.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether the bytes are well-formed UTF-8, as the text of a relevance string always is.
bool IsUTF8(const UStringRef<UTF8>& text) {
    if (std::all_of(text.begin(), text.end(), [](std::uint8_t byte) { return byte < 0x80; }))
        return true;
    try {
        Transcode<UTF16, UTF8>(text);
        return true;
    } catch (const InvalidTextEncoding&) {
        return false;
    }
}

} // namespace

namespace UnixPlatform {

inspector_version::inspector_version(const inspector_string& text) {
    Init(text.begin(), text.Bytes().Size());
}

inspector_version::inspector_version(const char* nulTerminated) {
    if (nulTerminated == nullptr) return;
    text.assign(nulTerminated);
    win = ValidWinVersionFromString(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                    valid);
}

inspector_version::inspector_version(const std::uint8_t* bytes, std::size_t length) {
    Init(bytes, length);
}

void inspector_version::Init(const std::uint8_t* bytes, std::size_t length) {
    if (bytes == nullptr || length == 0) return;
    text.assign(reinterpret_cast<const char*>(bytes), length);
    win = ValidWinVersionFromString(bytes, length, valid);
}

inspector_version inspector_version::Padded() const {
    if (win.Count() >= WinVersion::maximumParts) return *this;
    inspector_version padded;
    padded.win = win;
    padded.win.ConvertToFullyQualifiedVersion();
    padded.text = padded.win.AsString();
    padded.valid = true;
    return padded;
}

inspector_version version_of(const std::uint8_t* bytes, std::size_t length) {
    return inspector_version(bytes, length);
}

inspector_version AsVersion(const inspector_string& text) {
    return inspector_version(text);
}

inspector_string AsString(const inspector_version& version) {
    const char* begin = version.Text().c_str();
    const std::size_t length = std::strlen(begin);
    // A version made from a relevance string holds its UTF-8 bytes, which are its text already:
    // decoding them once more as local text would fail in the C locale and garble them in any
    // other locale that is not UTF-8. Bytes that are no UTF-8 came from the system as local text.
    const auto* utf8 = reinterpret_cast<const UTF8::Unit*>(begin);
    if (IsUTF8(UStringRef<UTF8>(utf8, utf8 + length)))
        return AsPlainInspectorString(ConstData(begin, length));
    const auto* bytes = reinterpret_cast<const Local8Bit::Unit*>(begin);
    return AsInspectorString(UStringRef<Local8Bit>(bytes, bytes + length));
}

int CompareVersions(const inspector_version& a, const inspector_version& b) {
    if (!a.Valid() || !b.Valid()) return LinuxCompareVersions(a.Text().c_str(), b.Text().c_str());
    if (a.Win() == b.Win()) return 0;
    return a.Win() < b.Win() ? -1 : 1;
}

boolean operator==(const inspector_version& a, const inspector_version& b) {
    return boolean(CompareVersions(a, b) == 0);
}

boolean operator<(const inspector_version& a, const inspector_version& b) {
    return boolean(CompareVersions(a, b) < 0);
}

boolean operator<=(const inspector_version& a, const inspector_version& b) {
    return boolean(CompareVersions(a, b) <= 0);
}

boolean operator==(const inspector_version& a, const inspector_string& b) {
    return a == inspector_version(b);
}

boolean operator<(const inspector_version& a, const inspector_string& b) {
    return a < inspector_version(b);
}

boolean operator<=(const inspector_version& a, const inspector_string& b) {
    return a <= inspector_version(b);
}

boolean operator==(const inspector_string& a, const inspector_version& b) {
    return inspector_version(a) == b;
}

boolean operator<(const inspector_string& a, const inspector_version& b) {
    return inspector_version(a) < b;
}

boolean operator<=(const inspector_string& a, const inspector_version& b) {
    return inspector_version(a) <= b;
}

} // namespace UnixPlatform
