// UnixPlatform::FilesystemInfo: the status record that every inspector value standing for an
// object in the file system carries, read once when the value is made and never refreshed: the
// object's location, its FileStats (kind, followed status, entry status) and, for a symbolic
// link, the link's text.
#pragma once

#include "files/status/FileStats.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/CopiedUString.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/binary/BinaryString.h"

#include <cstdint>

namespace UnixPlatform {

class FilesystemInfo {
public:
    // The empty location, kind 3.
    FilesystemInfo() = default;
    // `location`, kind 3 until init.
    explicit FilesystemInfo(const ::FileLocation& location) : location_(location) {}

    // Reads the status of the location (FileStats::get on its system path) and, for a symbolic
    // link, its text (at most 1023 bytes). Throws NoSuchObject when nothing is there and
    // `mustExist`, when the link dangles and not `allowDanglingLink`, and when a link's text
    // cannot be read or is empty. The kind stays as read, also when it throws.
    void init(bool mustExist, bool allowDanglingLink);
    // The same for the location's object found as the entry `name` of the open folder `folder`,
    // which holds it: looked up relative to the folder, never by the location's whole path.
    void init(bool mustExist, bool allowDanglingLink, int folder, const char* name);

    // The last component of the location as a string (UnrepresentableBinaryStringU8 for a binary
    // name that is not UTF-8) and as bytes; "" for the root.
    inspector_string Name() const;
    binary_string BinaryName() const;
    // The link's text; NoSuchObject unless the kind is 1 or 2.
    inspector_string LinkValue() const;

    const ::FileLocation& Location() const noexcept { return location_; }
    const FileStats& Stats() const noexcept { return stats_; }
    std::int32_t State() const noexcept { return stats_.state; }
    // Never set on this platform.
    bool HasExtendedACL() const noexcept { return hasExtendedACL_; }

private:
    // init for the entry `name` of `folder` (AT_FDCWD and the whole path for a lookup by path).
    void Read(bool mustExist, bool allowDanglingLink, int folder, const char* name);

    CopiedUString<UTF8> linkValue_;
    bool hasExtendedACL_ = false;
    ::FileLocation location_;
    FileStats stats_;
};

// Feeds the record into a fingerprint: the path's bytes, then the size and the modification
// second of the followed status and of the entry status, then the kind. Changed by replacing,
// resizing or rewriting the object in another second, not by a change of owner or mode.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const FilesystemInfo& info);

} // namespace UnixPlatform
