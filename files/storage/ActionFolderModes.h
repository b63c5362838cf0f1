// The modes of the folders and files that actions run from: root, or a "runas" user, executes
// what lies there, so only the agent's own user (root) may write them. Folders are 0755 and owned
// by the agent's user, files 0644, whatever the umask and whatever an older folder or file
// allowed.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <sys/types.h>

inline constexpr mode_t cActionFolderMode = 0755;
inline constexpr mode_t cActionFileMode = 0644;

// Gives the existing folder mode 0755 and, when the agent runs as root, root as its owner.
// Throws FileIOError naming the folder when either fails.
void SetActionFolderMode(const FileLocation& folder);
// Takes group and other write away from the existing folder's mode. Throws FileIOError.
void RemoveGroupAndOtherWrite(const FileLocation& folder);
// Gives the existing file mode 0644. Throws FileIOError.
void SetActionFileMode(const FileLocation& file);
// The same for an open file.
void SetActionFileMode(int descriptor, const FileLocation& file);
