// UnixPlatform::FileLocation: the value that names a file or folder, and its data. A path is
// normally UTF-8 text; a path whose bytes cannot be held as UTF-8 text (a directory entry named in
// no valid encoding, a path given as a binary string) is kept as raw bytes instead: a binary
// location. A location never touches the file system; it only knows its own path.
//
// This file holds the data, construction, the path algebra (child, parent, last name, root),
// comparison and the three renderings of the path: as UTF-8 text (PathRef), for display
// (GetDisplayPath) and for system calls (LibPath). The portable FileLocation (FileLocation.h)
// derives from it and is the name the rest of the system uses.
#pragma once

#include "foundation/core/containers/NullOr.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/UnixFileName.h"
#include "foundation/text/strings/AutoNullTerminated.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>

namespace UnixPlatform {

class FileLocation {
public:
    // The empty location: no path at all.
    FileLocation() noexcept = default;

    // A path given as UTF-8 text. A path longer than one byte loses one trailing '/' ("/var/tmp/"
    // becomes "/var/tmp", "a//" becomes "a/"); the empty path and "/" are kept. Nothing else is
    // normalised: ".", ".." and repeated inner slashes stay as given.
    explicit FileLocation(const UStringRef<UTF8>& path);
    // The same, taking the string over; `path` is empty afterwards.
    explicit FileLocation(AutoUString<UTF8>& path);
    explicit FileLocation(AutoUString<UTF8>&& path);
    // A NUL-terminated path in the local 8-bit code page (as system calls return them), converted
    // to UTF-8 and kept exactly, trailing '/' included. A null pointer gives the empty location.
    // Throws the platform's conversion error when the locale cannot decode the bytes.
    explicit FileLocation(const char* localPath);
    // A binary location: the bytes exactly as given. An empty view gives the empty location.
    explicit FileLocation(const UStringRef<Binary8Bit>& path);

    // The location of `child` inside `parent` (Child). A binary parent gives a binary child.
    FileLocation(const FileLocation& parent, const UStringRef<UTF8>& child);
    // The binary location of `child` inside `parent` (CreateBinaryLocation).
    FileLocation(const FileLocation& parent, const UStringRef<Binary8Bit>& child);

    // Copies are independent: both paths, the offset and the attached encoding are copied.
    FileLocation(const FileLocation& other) = default;
    FileLocation& operator=(const FileLocation& other) = default;
    // A moved-from location is empty.
    FileLocation(FileLocation&& other) noexcept;
    FileLocation& operator=(FileLocation&& other) noexcept;
    ~FileLocation() = default;

    // True for the location without any path.
    bool IsEmpty() const noexcept { return utf8Path_.IsEmpty() && binaryPath_.IsEmpty(); }
    // True for a location kept as raw bytes.
    bool IsBinary() const noexcept { return !binaryPath_.IsEmpty(); }
    // Throws EmptyFileLocationError for the empty location; nothing otherwise. The file
    // operations call it on their locations before anything else.
    void RequireNonEmpty() const;

    // The location of `name` inside this one. Leading and trailing '/' of the name are dropped
    // (inner ones stay, so the name may be a relative sub-path such as "a/b"); an empty name gives
    // this location again. A UTF-8 location's child carries its encoding; a binary location's
    // child is binary (CreateBinaryLocation). The empty location throws EmptyFileLocationError.
    //   "/var/tmp" + "x" -> "/var/tmp/x"    "/" + "/x/" -> "/x"    "/a" + "b/c" -> "/a/b/c"
    FileLocation Child(const UStringRef<UTF8>& name) const;
    // The binary location of the bytes `child` inside `parent`, which may be either kind; it
    // remembers where the child begins, so that Name and Parent give back exactly the child and
    // the parent even when the child holds a '/'. Outer '/' of the child are dropped; an empty
    // child gives the parent's bytes as a binary location. The empty parent throws
    // EmptyFileLocationError.
    static FileLocation CreateBinaryLocation(const FileLocation& parent,
                                             const UStringRef<Binary8Bit>& child);
    // The folder holding this location: the path before its last '/' ("/a/b" -> "/a", "/a" ->
    // "/", "a/b" -> "a"). Throws EmptyFileLocationError for the empty location, RootHasNoParent
    // for "/", InvalidFileLocation for a path without '/', and BinaryManipulationNotSupported for
    // a binary location whose child offset lies outside its path. Carries no encoding.
    FileLocation Parent() const;
    // The last component: the text after the last '/' (the whole path when there is none); empty
    // for the empty location, for "/" and for a path ending in '/'. A binary location gives a
    // binary name (BinaryManipulationNotSupported when its child offset lies outside the path).
    FileName Name() const;
    // Whether the path is exactly "/". The empty location throws EmptyFileLocationError.
    bool IsRoot() const;

    // The path as UTF-8 text: the UTF-8 path, or the bytes of a binary path viewed as UTF-8. The
    // view is valid while the location lives unchanged. Throws UnrepresentableBinaryStringU8 for
    // a binary path whose bytes are not valid UTF-8.
    UStringRef<UTF8> PathRef() const;
    // The path's bytes: the binary path, or the bytes of the UTF-8 path.
    UStringRef<Binary8Bit> BinaryPathRef() const noexcept;
    // The text shown in messages and logs: the UTF-8 path; for a binary path its bytes in lower
    // case hexadecimal, followed by " (UTF8: <text>)" when the bytes happen to be valid UTF-8.
    // Only fails for lack of memory.
    AutoUString<UTF8> GetDisplayPath() const;
    // The NUL-terminated bytes handed to system calls: a binary path unchanged, a UTF-8 path
    // converted to the local 8-bit code page (the conversion's error propagates). A path that
    // holds a NUL byte throws BadFileNameError, since the system would silently act on the part
    // before it, another file than the one named.
    AutoNullTerminated<Local8Bit> LibPath() const;

    // Negative, zero or positive as this location orders before, equal to or after `other`: the
    // path bytes compared as unsigned bytes, a proper prefix (and so the empty location) first. A
    // binary and a UTF-8 location with the same bytes are equal. Only the sign is meaningful.
    int Compare(const FileLocation& other) const noexcept;
    friend bool operator==(const FileLocation& a, const FileLocation& b) noexcept {
        return a.Compare(b) == 0;
    }

    // The text encoding a caller attached to the location (the file inspectors attach the one a
    // relevance expression names); carried along by copies, used by no operation here.
    const NullOr<IANANamedTextEncoding>& Encoding() const noexcept { return encoding_; }
    void SetEncoding(const NullOr<IANANamedTextEncoding>& encoding) { encoding_ = encoding; }

private:
    // A binary location of `path` whose child begins after the '/' at `nameOffset`.
    static FileLocation Binary(UStringRef<Binary8Bit> path, std::int32_t nameOffset);
    // A UTF-8 location of exactly `path`, without the trailing-slash rule.
    static FileLocation Exactly(UStringRef<UTF8> path);

    // At most one of the two paths is non-empty; both empty is the empty location.
    // The path as UTF-8 text; empty in a binary location.
    CopiedUString<UTF8> utf8Path_;
    // The path as raw bytes; empty in a UTF-8 location.
    CopiedUString<Binary8Bit> binaryPath_;
    // In a binary location made from a parent and a child name: the index in the binary path of
    // the '/' before the child, so that the two can be told apart again even when the child
    // holds a '/'; 0 when unknown, and in every UTF-8 location.
    std::int32_t binaryNameOffset_ = 0;
    NullOr<IANANamedTextEncoding> encoding_;
};

} // namespace UnixPlatform
