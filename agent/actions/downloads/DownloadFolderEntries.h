// The entries of one download folder, reached from a descriptor of the folder held open. The
// folders of the download jobs are the agent's own: the folder is walked from the root once, and
// the files of each item (the partial file, its block records, the finished file) are then looked
// at, made, moved and removed relative to it, as the walked file operations do it at the end of
// their walk. A folder that was removed since it was opened is walked anew. What is not a plain
// file (a folder or a link at a name) is left to the walked operations, which decide about it.
// When the folder is the program's own (UnixOwnFolder.h: nobody else may write in it), its files
// are opened with the one open such a folder allows.
#pragma once

#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/fileio/UnixOwnFolder.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace UnixPlatform {
class FileWritingPath;
class UnixFileInfo;
} // namespace UnixPlatform

class DownloadFolderEntries {
public:
    // The entry name of `location` in its folder, as the system names it.
    static std::string NameOf(const FileLocation& location);

    // Holds `folder` open: the folder held already when it is the same and still there, else
    // the folder walked anew. Throws the walk's file error. Answers whether the folder held
    // before is the one held now.
    bool Use(const FileLocation& folder);
    // Looks at the entry `name` as UnixFileInfo::Set does at its path (a link followed); answers
    // its error number, 0 when something is there.
    int Look(const std::string& name, UnixPlatform::UnixFileInfo& info) const;
    // Looks at the entry `name` itself (never through a link at it) into `status`; answers its
    // error number, 0 when something is there.
    int LookAtEntry(const std::string& name, struct stat& status) const;
    // Sets the modification time of the entry `name` to now, on the entry itself (never through
    // a link at the name); failures are of no concern.
    void Touch(const std::string& name) const noexcept;
    // Removes whatever stands at `name` (a folder with what it holds), as ForceNonexistence
    // does; nothing there is no error. `location` names the entry in errors.
    void Remove(const std::string& name, const FileLocation& location) const;
    // Makes the empty file `name`, as CreateFile does: FileFoundError when something is there.
    void Create(const std::string& name, const FileLocation& location) const;
    // The same, keeping the new file open in `path` for its writer when the folder is the
    // program's own: true then. Otherwise (and when something is there) as Create, and false.
    bool CreateOpen(UnixPlatform::FileWritingPath& path, const std::string& name,
                    const FileLocation& location) const;
    // Moves the entry `from` to the name `to` in the same folder, replacing a file there in one
    // step, as ForceMoveFile does; a folder on one side and not the other is DirectoryFoundError.
    // `fromIsFile` tells that the caller has just looked at `from` (LookAtEntry) and found a
    // regular file, which is not looked at again.
    void MoveOver(const std::string& from, const FileLocation& fromLocation, const std::string& to,
                  const FileLocation& toLocation, bool fromIsFile = false) const;
    // Opens the file `name` read-write into `path`, as the writing path's OpenExisting does (or
    // OpenExistingOrNew when `create`): a missing file is then made. A link at the name is left to
    // the walked open, which follows a trusted one. The path keeps the status the open saw.
    void Open(UnixPlatform::FileWritingPath& path, const std::string& name,
              const FileLocation& location, bool create) const;
    // Whether `location` is an entry of the folder held: its name there goes to `name`.
    bool Holds(const FileLocation& location, std::string& name) const;
    // The free bytes of the folder's file system, as CalculateFreeSpace answers them.
    std::uint64_t FreeSpace() const;

private:
    int Descriptor() const noexcept { return own_.IsHeld() ? own_.Descriptor() : walked_.Get(); }

    FileLocation folder_;
    // The folder when it is the program's own, else its walked descriptor.
    UnixPlatform::OwnFolder own_;
    UnixPlatform::OwnedDescriptor walked_;
};
