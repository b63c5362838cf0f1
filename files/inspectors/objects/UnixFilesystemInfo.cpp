// The status record of filesystem values: reading it, the link text, the names and the
// fingerprint.
#include "files/inspectors/objects/UnixFilesystemInfo.h"

#include "foundation/charset/EncodingValidation.h"
#include "foundation/transcoding/UnixLocal8Bit.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <unistd.h>

namespace UnixPlatform {

namespace {

ConstData BytesOf(UStringRef<UTF8> text) {
    return ConstData(text.begin(), text.end());
}

// A link's text in UTF-8. Text that is not text in the local code page is kept as it is when it
// is UTF-8, and otherwise with U+FFFD for each byte that is not ASCII: the record must still be
// made, since a link's text never decides what the link leads to.
CopiedUString<UTF8> LinkText(const char* bytes, std::size_t length) {
    try {
        CopiedUString<UTF8> text(ToUTF8(UStringRef<Local8Bit>(bytes, bytes + length)).Ref());
        if (ValidateEncoding(text.Ref()).IsSuccess()) return text;
    } catch (const DebuggableException&) {
    }
    const auto* units = reinterpret_cast<const std::uint8_t*>(bytes);
    const UStringRef<UTF8> asUTF8(units, units + length);
    if (ValidateEncoding(asUTF8).IsSuccess()) return CopiedUString<UTF8>(asUTF8);
    CopiedUString<UTF8> text;
    for (std::size_t i = 0; i < length; ++i) {
        if (units[i] < 0x80)
            text += units[i];
        else
            text += U8("\xEF\xBF\xBD");
    }
    return text;
}

template <class T>
void AddBytes(Fingerprinter& fingerprinter, const T& value) {
    fingerprinter.Accumulate(ConstData(&value, sizeof value));
}

} // namespace

void FilesystemInfo::init(bool mustExist, bool allowDanglingLink) {
    const AutoNullTerminated<Local8Bit> path = location_.LibPath();
    stats_.get(path.begin());
    if (stats_.state == FileStats::nothing && mustExist) throw NoSuchObject();
    if (stats_.state == FileStats::danglingLink && !allowDanglingLink) throw NoSuchObject();
    if (stats_.state != FileStats::link && stats_.state != FileStats::danglingLink) return;
    char text[1024];
    const ssize_t length = ::readlink(path.begin(), text, sizeof text - 1);
    if (length <= 0) throw NoSuchObject();
    linkValue_ = LinkText(text, static_cast<std::size_t>(length));
}

inspector_string FilesystemInfo::Name() const {
    return AsPlainInspectorString(BytesOf(location_.Name().NameURef()));
}

binary_string FilesystemInfo::BinaryName() const {
    return binary_string(location_.Name().NameBinaryRef());
}

inspector_string FilesystemInfo::LinkValue() const {
    if (stats_.state != FileStats::link && stats_.state != FileStats::danglingLink)
        throw NoSuchObject();
    return AsPlainInspectorString(BytesOf(linkValue_.Ref()));
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const FilesystemInfo& info) {
    const UStringRef<Binary8Bit> path = info.Location().BinaryPathRef();
    fingerprinter.Accumulate(ConstData(path.begin(), path.end()));
    const FileStats& stats = info.Stats();
    for (const struct stat* status : {&stats.targetStatus, &stats.entryStatus}) {
        AddBytes(fingerprinter, static_cast<std::int64_t>(status->st_size));
        AddBytes(fingerprinter, static_cast<std::int32_t>(status->st_mtim.tv_sec));
    }
    AddBytes(fingerprinter, stats.state);
    return fingerprinter;
}

} // namespace UnixPlatform
