// Writing below a folder without following symbolic links. The folder itself is reached by the
// walk of UnixPathWalk.h, which follows a trusted link on the way or at the folder (whoever named
// the folder chose it) and refuses any other; every name below it is then
// opened or created relative to the open folder that holds it (UnixFolderDescriptors.h), and a
// link met on the way, at a folder or at the file itself, fails the write with
// SymbolicLinkInTheWay naming the link. A path that outside data names (an archive's entries)
// therefore never leads out of the folder through a link that someone planted inside it.
#pragma once

#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstddef>
#include <string>
#include <vector>

namespace UnixPlatform {

// A path below the folder: UTF-8 names, one per level, none empty, "." or "..".
using PathBelow = std::vector<std::string>;

class FolderBeneath {
public:
    // Opens the folder `folder`. A failure throws the mapped file error naming it
    // (DirectoryNotFoundError for something that is not a folder, SymbolicLinkInTheWay naming an
    // untrusted link on the way).
    explicit FolderBeneath(const ::FileLocation& folder);

    // Makes sure the folder `path` is there, creating it and every missing folder above it
    // (mode 0777 less the umask). A link on the way throws SymbolicLinkInTheWay, anything else
    // that is no folder FileFoundError (code 0); both name what stands in the way. The empty
    // path is the folder itself.
    void CreateFolders(const PathBelow& path) const;
    // Opens the file `path` in `file`, emptied when it exists, created when not (mode 0666 less
    // the umask); the folders above it must be there. A link at the file or on the way throws
    // SymbolicLinkInTheWay. The empty path (the folder itself) throws the error of EISDIR.
    void OpenNewOrAsNew(const PathBelow& path, FileWritingPath& file) const;
    // The location of `path`, for messages.
    ::FileLocation LocationOf(const PathBelow& path) const;

private:
    // The open folder of the first `count` names of `path`; with `create`, missing ones are made.
    OwnedDescriptor OpenFolders(const PathBelow& path, std::size_t count, bool create) const;

    ::FileLocation location_;
    OwnedDescriptor descriptor_;
};

} // namespace UnixPlatform
