// The walks up and down the folder tree: "ancestors" of any filesystem object (its parent, the
// parent's parent, up to "/"), and "descendants" and "descendant folders" of a folder, depth
// first in pre-order, each folder's entries in its listing order.
//
// The downward walk keeps one directory loop per folder on the current path and never enters a
// folder (by device and inode) that is already on that path, so that links forming a cycle end.
// Names that are not text come as binary locations. An entry whose status cannot be read when
// its loop reaches it (a dangling link) fails the walk with the file layer's error; an entry
// gone before its value is made is skipped. Every step lets the evaluation be interrupted.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/io/fileio/FileLoop.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <vector>

class ancestor_iterator {
public:
    folder First(Of, const filesystem_object& object);
    folder Next(Of, const filesystem_object& object);

private:
    // The location of the ancestor given last.
    FileLocation last_;
};

class descendant_iterator {
public:
    // What a filter answers for one entry: bit 1 descend into it, bit 2 give it.
    enum DescendAndAddFlags : std::uint32_t { neither = 0, descend = 1, add = 2, both = 3 };
    using Filter = DescendAndAddFlags (*)(const FileItem& entry);

    file First(Of, const folder& top);
    file Next(Of, const folder& top);
    folder FirstFolder(Of, const folder& top);
    folder NextFolder(Of, const folder& top);

    // Empties the walk.
    void Init() { levels_.clear(); }
    // Begins listing the folder at `location`, whose target status is `status`.
    void AddLocation(const FileLocation& location, const struct stat& status);
    // The next entry that `filter` gives, as a filesystem object; NoSuchObject at the end.
    filesystem_object NextWithFilter(Filter filter);

private:
    struct Level {
        std::unique_ptr<FileLoop> loop;
        dev_t device;
        ino_t inode;
    };
    bool OnCurrentPath(const struct stat& status) const;

    std::vector<Level> levels_;
};

// Descend into folders, give regular files.
descendant_iterator::DescendAndAddFlags DescendantFileFilter(const FileItem& entry);
// Descend into folders and give them.
descendant_iterator::DescendAndAddFlags DescendantFolderFilter(const FileItem& entry);
