// The archive folders below the agent's global data folder: "Archive", its "Last" (the copies and
// index of the last delivered archive) and "Next" (the archive being prepared), the fixed file
// names in them, and the names that a collected copy never bears.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

struct ArchiveFolders {
    FileLocation archive;
    FileLocation last;
    FileLocation next;
    FileLocation lastIndex;    // "Last"/"Index.txt"
    FileLocation nextIndex;    // "Next"/"Index.txt"
    FileLocation nextIndexTmp; // "Next"/"Index.tmp"
    FileLocation nextArchive;  // "Next"/"Archive.dat"

    // Makes sure "Archive", "Last" and "Next" exist, missing parents included. The three hold
    // copies of files collected with the agent's rights, so they are left with mode 0700 whatever
    // the umask, also when they were there before.
    void CreateDirectories() const;
    // Deletes every regular file directly in "Next" (reserved names included); sub-folders stay.
    void CleanNextArchive() const;
    // The same for "Last", then "Next".
    void CleanArchive() const;
};

// The locations below `globalFolder`, after CreateDirectories.
ArchiveFolders CreateArchiveFileLocations(const FileLocation& globalFolder);

// Makes sure a folder is at the location (its parent must exist) and leaves it with mode 0700
// whatever the umask, also when it was there before.
void ForcePrivateDirectory(const FileLocation& location);

// Deletes every regular file directly in `folder`, when it is a folder; sub-folders stay.
void EmptyFolder(const FileLocation& folder);

// Whether a regular file (`folder` false) or a folder (`folder` true) is at the location, through
// links; never throws.
bool HoldsEntry(const FileLocation& location, bool folder);

// "Index.txt", "Archive.dat" and "Index.tmp" in any letter case, and every name beginning with "_".
bool ArchivedReservedName(const UStringRef<UTF8>& name);
