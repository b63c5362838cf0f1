// Adding up the sizes of the files below a folder (the download cache, distribution limits).
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>

// The total size in bytes of the files directly inside `folder` (symbolic links to files count
// with their targets' sizes); folders and other entries add nothing. 0 when nothing is at the
// location. An entry that vanishes while it is counted raises the file layer's error for it.
std::uint64_t DiskUsage(const FileLocation& folder);

// The same over the whole tree below `folder`, in one walk of bounded stack and descriptors
// (UnixTreeWalk.h): files add their sizes, folders their own DiskUsageRecursive. Symbolic links to
// folders are not followed, so that a link to a folder above cannot make the walk endless and no
// file is counted twice through links; a folder that cannot be read adds nothing. 0 for the
// empty location or when nothing is there. A dangling link, or an entry that vanishes while it is
// counted, raises the file layer's error for it.
std::uint64_t DiskUsageRecursive(const FileLocation& folder);
