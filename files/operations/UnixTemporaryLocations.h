// The temporary folder ("/var/tmp") and files, folders and named pipes with unique names, made
// from a hint and six characters that the system chooses:
//
//     FileLocation file = CreateUniqueFileLocation(folder, U8("report"));  // folder/reportAb3xYz
//
// Each unique entry is created exclusively (never through a link planted at its name); files
// are readable and writable by the owner only, folders accessible by the owner only.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

namespace UnixPlatform {

// The kind of unique entry to create.
struct CreateType {
    enum Value { file = 0, directory = 1 };
};

// The temporary folder, made (with its parents) on the first call, which may come from any
// thread; later calls return a copy and do not check that the folder still exists.
FileLocation TemporaryFileDirLocation();

// A new empty file, or folder, named `hint` and six unique characters in `folder`. A template
// of 1024 local bytes or more throws CreateUniqueFileLocationFailed (code 0) before touching the
// file system; a failed creation throws it with the system's error number.
FileLocation CreateUniqueFileOrDirLocation(const FileLocation& folder, const UStringRef<UTF8>& hint,
                                           CreateType::Value kind);
FileLocation CreateUniqueFileLocation(const FileLocation& folder, const UStringRef<UTF8>& hint);
FileLocation CreateUniqueDirLocation(const FileLocation& folder, const UStringRef<UTF8>& hint);
// A new named pipe (mode 0666 less the umask) with a unique name in `near` when that is a folder,
// else beside it.
FileLocation CreateUniquePipeLocation(const FileLocation& near, const UStringRef<UTF8>& hint);

// Makes a new folder from `templ`, whose last six characters must be "XXXXXX" and are replaced;
// mode 0700. Returns `templ`, or null when the folder cannot be made.
char* mkdtemp(char* templ);

} // namespace UnixPlatform

FileLocation TemporaryFileDirLocation();
// Creates the temporary folder again when it has gone.
void InitializeTemporaryFileDirLocation();
// The temporary folder's child "ZEL/ClientUI", followed by "/." and `name` when `name` is not
// empty. Nothing is created.
FileLocation UISessionDefaultDirectory(const UStringRef<UTF8>& name);

// The platform forms after RequireNonEmpty(folder).
FileLocation CreateUniqueFileLocation(const FileLocation& folder,
                                      const UStringRef<UTF8>& hint = U8("tarnel"));
FileLocation CreateUniqueDirLocation(const FileLocation& folder,
                                     const UStringRef<UTF8>& hint = U8("tarnel"));
FileLocation CreateUniquePipeLocation(const FileLocation& near,
                                      const UStringRef<UTF8>& hint = U8("tarnel"));
// The same in the temporary folder, created again when it has gone.
FileLocation CreateUniqueFileLocation(const UStringRef<UTF8>& hint = U8("tarnel"));
FileLocation CreateUniquePipeLocation(const UStringRef<UTF8>& hint = U8("tarnel"));
// A unique file in `near` when that is a folder, else beside it.
FileLocation CreateUniqueFileLocationWithHint(const FileLocation& near,
                                              const UStringRef<UTF8>& hint = U8("tarnel"));

// A fresh name where nothing exists, in the temporary folder or beside `near` (a unique file
// "temp..." made and removed again). Only a name: another process may take it before the caller
// does, so callers create the file exclusively.
FileLocation LocationForTemporaryFile();
FileLocation LocationForTemporaryFile(const FileLocation& near);

// `out` = CreateUniqueFileLocation(hint) (an empty hint is "tarnel") and true; any failure gives
// false with `out` unchanged.
bool MakeTemporaryFileLocation(FileLocation& out, const UStringRef<UTF8>& hint);
