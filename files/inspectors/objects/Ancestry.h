// The walks up and down the folder tree: "ancestors" of any filesystem object (its parent, the
// parent's parent, up to "/"), and "descendants" and "descendant folders" of a folder, depth
// first in pre-order, each folder's entries in its listing order.
//
// The downward walk is one tree walk (foundation/io/fileio/UnixTreeWalk.h): bounded in stack and
// descriptors whatever the depth, each folder listed once in the loops' order (the locale's
// collation), its cost linear in the entries it lists times the logarithm of the depth (going
// back up reopens a folder from a checkpoint the walk holds). It enters links to folders, as it
// enters folders, but never a folder (by device and inode) that is already on the current path, so
// that links forming a cycle end, and at most 40 links deep. Names that are not text come as binary
// locations. An entry whose status cannot be read when the walk reaches it (a dangling link)
// fails the walk with the file layer's error; an entry gone before its value is made is skipped.
// Every step lets the evaluation be interrupted.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/UnixFileLoop.h"
#include "foundation/io/fileio/UnixTreeWalk.h"

#include <cstddef>
#include <cstdint>
#include <memory>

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
    void Init();
    // Begins the walk of the folder at `location`; a location that cannot be listed as a folder
    // has no descendants.
    void AddLocation(const FileLocation& location);
    // The next entry that `filter` gives, as a filesystem object; NoSuchObject at the end.
    filesystem_object NextWithFilter(Filter filter);

private:
    // The item of the walk's current entry; false when the entry is gone.
    bool CurrentItem(FileItem& item);
    // Follows the walk into the folder it entered, and back out of the one it left.
    void Entered();
    void Left();

    std::unique_ptr<UnixPlatform::TreeWalk> walk_;
    // The location of the walk's top, and of the folder the walk is in, made from its parent's
    // once when the walk enters it and from its child's when the walk comes back to it.
    FileLocation top_;
    FileLocation folder_;
    // The depth of the first folder below a text top whose name is not text (its location and
    // those below it are binary); 0 while there is none.
    std::size_t textAbove_ = 0;
};

// Descend into folders, give regular files.
descendant_iterator::DescendAndAddFlags DescendantFileFilter(const FileItem& entry);
// Descend into folders and give them.
descendant_iterator::DescendAndAddFlags DescendantFolderFilter(const FileItem& entry);
