// UnixPlatform::pkginfo and UnixPlatform::pkgdir: the two package-administration lookups that
// locate the SVR4 package database. The package directory is var/sadm/pkg below the platform
// root (UnixPlatformRoot.h), one sub-folder per package instance, each holding a "pkginfo" file.
//
// Like the library they stand in for, they keep process-wide state without a lock: callers that
// may run on several threads serialise their calls.
#pragma once

#include <string>

namespace UnixPlatform {

// What a successful pkginfo lookup reports of a package instance.
struct pkginfo {
    std::string pkginst; // the instance name looked up
};

// The package directory of the last pkginfo lookup; null before the first one. The text stays
// valid until the next lookup.
extern const char* pkgdir;

// Looks the package instance `pkginst` up in the package directory below the current platform
// root, and sets pkgdir to that directory. Returns 0, with `info` filled in, when the instance's
// "pkginfo" file is a regular file that can be opened for reading; -1 otherwise. Instances are
// selected by name only: a non-null `arch` or `version` finds nothing (-1).
int pkginfo(struct pkginfo* info, const char* pkginst, const char* arch, const char* version);

} // namespace UnixPlatform
