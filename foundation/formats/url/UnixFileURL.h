// Mapping between local files and "file" URLs: MakeFileURL writes a location as
// "file://" + empty host + encoded absolute path, and ResolveFileURL turns the path of a URL back
// into a location.
//
// ResolveFileURL lets no escape create path structure that the URL text does not show: a
// component that decodes to a text holding '/' ("a%2fb") or to "." or ".." ("%2e%2e") is refused.
// So a file URL made by AddFileName from a folder URL and any name resolves to an entry directly
// inside that folder, or fails. This refuses "file:///a%2fb", which would otherwise give "/a/b".
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filelocation/UnixFileLocation.h"

// A component of a file URL's path would, once decoded, add or climb path levels: it decodes to
// text holding '/' or, being escaped, to "." or "..".
class UnsafeFileURLComponent : public DebuggableException {};

namespace UnixPlatform {

// "file://" (an empty host) followed by the location's path: absolute, runs of '/' collapsed, a
// trailing '/' dropped, dot segments removed, and each component encoded as a path segment
// ("/usr/local/a b" gives "file:///usr/local/a%20b"). A '%' is escaped only where it would be
// read back as an escape ("x%41" gives "x%2541", "100%" stays), so that ResolveFileURL gives the
// same path back. Throws BadFileNameError for the empty location, which names no file.
URL MakeFileURL(const FileLocation& location);
// The same as MakeFileURL: no '/' is added at the end.
URL MakeDirectoryURL(const FileLocation& location);

// "/" followed by the URL's path components, each percent-decoded, joined by '/'
// ("file:///usr/local/a%20b" gives "/usr/local/a b"). Scheme and host are not looked at; query
// and fragment are not part of the path; literal "." and ".." components pass as they are.
// Throws NoPathError for a URL without a path ("file://h") and UnsafeFileURLComponent (above).
::FileLocation ResolveFileURL(const URLInfo& url);

} // namespace UnixPlatform
