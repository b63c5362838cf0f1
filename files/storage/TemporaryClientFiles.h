// Temporary files of the agent in its data folder, named "__", a base name and a process-wide
// counter ("__x0", "__x1", ...), and FileRemover, which deletes such a file when it goes out of
// scope. Both belong to the main thread (RequireMainThread).
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

// The next temporary file's location for `name` in the data folder (StoragePath, made when
// missing), with anything already there removed. The file is not created.
FileLocation TemporaryClientDataFileLocation(const UStringRef<UTF8>& name);

class FileRemover {
public:
    explicit FileRemover(const FileLocation& location) : location_(location) {}
    // Removes the file (retrying, with the client's retry log); a failure is dropped.
    ~FileRemover();
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    const FileLocation& Location() const noexcept { return location_; }

private:
    FileLocation location_;
};
