// The registrations of the folder listings: files and folders, by text name, by text or binary
// name, and by wildcard pattern.
#include "files/inspectors/objects/FolderItemIterator.h"

#include "relevance/engine/templates/IteratedPropertyRegistration.h"

namespace {

using FileItems = folder_item_iterator<file, file_visitor>;
using FolderItems = folder_item_iterator<folder, folder_visitor>;

// A listing without an index: the folder is the only operand, so it fits the Start, Finished and
// Next functions that take no pattern.
template <class Items, class Value>
using Listing = IteratedPropertyOfObject<Items, Value, folder>;
// The extra inspector_string is the wildcard pattern. It is passed to all three functions of the
// iterator, though only FilteredStart uses it; the other two ignore it.
template <class Items, class Value>
using FilteredListing = IteratedPropertyByIndexOfObject<Items, Value, inspector_string, folder>;

// The three unfiltered file listings share Finished and Next. They differ only in the start
// function, which sets how names that are not text are treated for the whole loop.
const Listing<FileItems, file> files("file", "files", &FileItems::Start, &FileItems::Finished,
                                     &FileItems::Next);
const Listing<FileItems, file> stringNamedFiles("string named file", "string named files",
                                                &FileItems::StringStart, &FileItems::Finished,
                                                &FileItems::Next);
const Listing<FileItems, file> binaryNamedFiles("binary named file", "binary named files",
                                                &FileItems::BinaryStart, &FileItems::Finished,
                                                &FileItems::Next);
// FilteredNext hands over to Next, so a pattern match must still pass the same file checks as an
// entry of the plain listing.
const FilteredListing<FileItems, file> findFiles("find file", "find files",
                                                 &FileItems::FilteredStart,
                                                 &FileItems::FilteredFinished,
                                                 &FileItems::FilteredNext);
// The folder listings use the same iterator template; the visitor tag alone turns the selection
// from regular files to directories.
const Listing<FolderItems, folder> folders("folder", "folders", &FolderItems::Start,
                                           &FolderItems::Finished, &FolderItems::Next);
const Listing<FolderItems, folder> stringNamedFolders("string named folder", "string named folders",
                                                      &FolderItems::StringStart,
                                                      &FolderItems::Finished, &FolderItems::Next);
const Listing<FolderItems, folder> binaryNamedFolders("binary named folder", "binary named folders",
                                                      &FolderItems::BinaryStart,
                                                      &FolderItems::Finished, &FolderItems::Next);
const FilteredListing<FolderItems, folder> findFolders("find folder", "find folders",
                                                       &FolderItems::FilteredStart,
                                                       &FolderItems::FilteredFinished,
                                                       &FolderItems::FilteredNext);

} // namespace
