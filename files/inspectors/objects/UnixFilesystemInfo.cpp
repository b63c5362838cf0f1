// The status record of filesystem values: reading it, the link text, the names and the
// fingerprint.
#include "files/inspectors/objects/UnixFilesystemInfo.h"

#include "foundation/io/system/LocalText.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <fcntl.h>
#include <unistd.h>

namespace UnixPlatform {

namespace {

ConstData BytesOf(UStringRef<UTF8> text) {
    return ConstData(text.begin(), text.end());
}

// Takes the bytes of `value` as they lie in memory, so T has to be a plain type without padding or
// pointers for equal values to give equal fingerprints.
template <class T>
void AddBytes(Fingerprinter& fingerprinter, const T& value) {
    fingerprinter.Accumulate(ConstData(&value, sizeof value));
}

} // namespace

void FilesystemInfo::init(bool mustExist, bool allowDanglingLink) {
    // Named so that the converted path outlives the call to Read, which uses the bare pointer
    // twice.
    const AutoNullTerminated<Local8Bit> path = location_.LibPath();
    Read(mustExist, allowDanglingLink, AT_FDCWD, path.begin());
}

void FilesystemInfo::init(bool mustExist, bool allowDanglingLink, int folder, const char* name) {
    Read(mustExist, allowDanglingLink, folder, name);
}

void FilesystemInfo::Read(bool mustExist, bool allowDanglingLink, int folder, const char* name) {
    stats_.get(folder, name);
    if (stats_.state == FileStats::nothing && mustExist) throw NoSuchObject();
    // A dangling link is not `nothing`, so `mustExist` has no say here: init(false, false) still
    // throws for one, init(true, true) accepts it.
    if (stats_.state == FileStats::danglingLink && !allowDanglingLink) throw NoSuchObject();
    // A missing object with `mustExist` false also leaves here, without an exception; the caller
    // learns of it from State().
    if (stats_.state != FileStats::link && stats_.state != FileStats::danglingLink) return;
    char text[1024];
    const ssize_t length = ::readlinkat(folder, name, text, sizeof text - 1);
    // -1 is a failed read, for example when the link was removed or replaced after its status was
    // taken; 0 is an empty text.
    if (length <= 0) throw NoSuchObject();
    // readlinkat writes no terminating null, so `length` alone marks the end of the text.
    linkValue_ = LocalBytesAsUTF8(text, static_cast<std::size_t>(length));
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
        // The casts fix the widths whatever the host's off_t and time_t: 8 + 4 bytes a status, 24
        // for the two.
        AddBytes(fingerprinter, static_cast<std::int64_t>(status->st_size));
        AddBytes(fingerprinter, static_cast<std::int32_t>(status->st_mtim.tv_sec));
    }
    AddBytes(fingerprinter, stats.state);
    return fingerprinter;
}

} // namespace UnixPlatform
