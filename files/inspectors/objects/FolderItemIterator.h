// folder_item_iterator: the state of one listing of a folder's files or sub-folders ("files",
// "string named files", "binary named files", "find files" and their folder twins): a directory
// loop over the folder, sorted by the locale's collation, whose entries' status is read as the
// loop reaches them. The visitor tag says which entries qualify.
//
// An entry whose status cannot be read when the loop reaches it (a dangling link, an entry gone
// since the listing) fails the evaluation with the file layer's error; a name that is not text
// fails the text-names listings with FileIOError. An entry that changed between the reading of
// its status and the making of its value (removed, replaced) is skipped. Values are looked at
// relative to the listed folder's descriptor, so a path longer than the system takes hides none.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/io/fileio/FileLoop.h"
#include "relevance/engine/registry/NoSuchObject.h"

// Regular files, links to them included.
struct file_visitor {
    static constexpr bool listsDanglingLinks = false;
    static bool Qualifies(const FileItem& item) { return item.IsFile(); }
    static bool Passes(const filesystem_object& value) { return value.PassesFileCheck(); }
};

// Folders, links to them included.
struct folder_visitor {
    static constexpr bool listsDanglingLinks = false;
    static bool Qualifies(const FileItem& item) { return item.IsDirectory(); }
    static bool Passes(const filesystem_object& value) { return value.PassesFolderCheck(); }
};

template <class Value, class Visitor>
class folder_item_iterator {
public:
    // Names converted to UTF-8; a name that is not text fails (FileIOError).
    void Start(Of, const folder& parent) { Begin(parent, false, false); }
    // The same, the failure being the text-names mode's own.
    void StringStart(Of, const folder& parent) { Begin(parent, true, false); }
    // A name that is not text comes as a binary location.
    void BinaryStart(Of, const folder& parent) { Begin(parent, true, true); }
    // Only the names that match the wildcard pattern ("*", "?"; case counts).
    void FilteredStart(const inspector_string& pattern, Of, const folder& parent) {
        loop_.WildcardStart(parent.Location(), pattern.Text());
    }

    bool Finished(Of, const folder&) { return !loop_.Unfinished(); }
    bool FilteredFinished(const inspector_string&, Of, const folder&) {
        return !loop_.Unfinished();
    }

    // The next qualifying entry as a value; NoSuchObject when none is left.
    Value Next(Of, const folder&) {
        while (loop_.Unfinished()) {
            const FileItem item = *loop_;
            if (Visitor::Qualifies(item)) {
                try {
                    Value value(item.Location(), loop_.CurrentFolder(),
                                loop_.CurrentRawName().c_str());
                    if (Visitor::Passes(value)) {
                        ++loop_;
                        return value;
                    }
                } catch (const NoSuchObject&) {
                    // Changed since its status was read: skipped, the listing goes on.
                }
            }
            ++loop_;
        }
        throw NoSuchObject();
    }
    Value FilteredNext(const inspector_string&, Of, const folder& parent) {
        return Next(Of{}, parent);
    }

private:
    void Begin(const folder& parent, bool textNames, bool binaryNames) {
        loop_.InspectorStart(parent.Location(), UStringRef<UTF8>(), textNames, binaryNames,
                             Visitor::listsDanglingLinks);
    }

    FileLoop loop_;
};
