// FileLocation: the path value that the whole system passes around, naming a file or folder. It
// adds no data to UnixPlatform::FileLocation (UnixFileLocation.h), which holds the path and its
// renderings; the two convert into each other by copying. Forms of location that only the
// platform constructs (from local text, from raw bytes) are built there and converted.
//
// Beside the class: the textual ancestry tests, the split of a path whose last component is a
// name pattern, and the date read from a day-named file.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileName.h"
#include "foundation/io/filelocation/UnixFileLocation.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

#include <utility>

class FileLocation : public UnixPlatform::FileLocation {
public:
    // The empty location.
    FileLocation() noexcept = default;
    // A path given as UTF-8 text; one trailing '/' of a path longer than one byte is dropped.
    explicit FileLocation(const UStringRef<UTF8>& path) : UnixPlatform::FileLocation(path) {}
    // The same, taking the string over.
    explicit FileLocation(AutoUString<UTF8>& path) : UnixPlatform::FileLocation(path) {}
    explicit FileLocation(AutoUString<UTF8>&& path) : UnixPlatform::FileLocation(path) {}
    // A copy of a platform location.
    FileLocation(const UnixPlatform::FileLocation& location)
        : UnixPlatform::FileLocation(location) {}
    FileLocation(UnixPlatform::FileLocation&& location) noexcept
        : UnixPlatform::FileLocation(std::move(location)) {}

    FileLocation(const FileLocation& other) = default;
    FileLocation(FileLocation&& other) noexcept = default;
    FileLocation& operator=(const FileLocation& other) = default;
    FileLocation& operator=(FileLocation&& other) noexcept = default;
    ~FileLocation() = default;

    // The last component as a portable name (UnixPlatform::FileLocation::Name).
    FileName Name() const { return FileName(UnixPlatform::FileLocation::Name()); }
    // The location of `name` beside this one: Parent() with the child named by the name's UTF-8
    // text. Throws as Parent and NameURef do.
    FileLocation Sibling(const FileName& name) const;
    // The platform algebra, giving portable locations.
    FileLocation Parent() const { return UnixPlatform::FileLocation::Parent(); }
    FileLocation Child(const UStringRef<UTF8>& name) const {
        return UnixPlatform::FileLocation::Child(name);
    }
};

// Whether `location` is `ancestor` or lies below it, judged on the paths' text alone (no links,
// "." or ".." are resolved): "/a/b" lies below "/a", "/ab" does not. Climbs with Parent, so a
// relative `location` that runs out of components throws InvalidFileLocation. Either location
// empty throws EmptyFileLocationError.
bool EqualOrDescendant(const FileLocation& ancestor, const FileLocation& location);
// The same without equality: a location is not its own descendant.
bool IsDescendant(const FileLocation& ancestor, const FileLocation& location);

// Splits `text` whose last component may be a name pattern holding '*' or '?'. With a wildcard
// there, `folder` becomes the location of the text before that component (the empty location
// when there is no '/') and the pattern is returned: "/var/log/*.log" gives "/var/log" and
// "*.log". Without one (wildcards count only in the last component), `folder` is the location of
// the whole text and the result is empty. Empty text throws EmptyFileLocationError.
AutoUString<UTF8> MakeFileLocationWithWildcard(const UStringRef<UTF8>& text, FileLocation& folder);

// The date in the first eight bytes of the location's name, read as YYYYMMDD: year from bytes
// 0-3, month 4-5, day 6-7, each byte counting as (byte - '0') modulo 256, without checking that
// they are digits. A name shorter than eight bytes throws IllegalFileName.
void GetDateFromNameInFileLocation(const FileLocation& location, std::uint32_t& year,
                                   std::uint32_t& month, std::uint32_t& day);

namespace UnixPlatform {

// MakeFileLocationWithWildcard for platform locations.
AutoUString<UTF8> MakeFileLocationWithWildcard(const UStringRef<UTF8>& text, FileLocation& folder);

} // namespace UnixPlatform
