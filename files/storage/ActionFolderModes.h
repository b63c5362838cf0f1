// The modes of the folders and files that actions run from: root, or a "runas" user, executes
// what lies there, so only the agent's own user (root) may write them. Folders are 0755 and owned
// by the agent's user, files 0644, whatever the umask and whatever an older folder or file
// allowed.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <sys/types.h>

inline constexpr mode_t cActionFolderMode = 0755;
inline constexpr mode_t cActionFileMode = 0644;

// Each sets the mode through a descriptor of the folder or file, reached by the file layer's walk
// (foundation/io/fileio/UnixPathWalk.h): a link on the way is followed only when trusted, and a
// failure throws FileIOError naming the location (SymbolicLinkInTheWay for a refused link).
//
// Gives the existing folder mode 0755 and, when the agent runs as root, root as its owner (a
// trusted link at the folder is followed).
void SetActionFolderMode(const FileLocation& folder);
// Takes group and other write away from the existing folder's mode.
void RemoveGroupAndOtherWrite(const FileLocation& folder);
// Gives the existing file mode 0644; a link at the file itself is refused.
void SetActionFileMode(const FileLocation& file);
// The same for an open file.
void SetActionFileMode(int descriptor, const FileLocation& file);
