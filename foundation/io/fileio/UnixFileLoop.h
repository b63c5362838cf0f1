// UnixPlatform::FileLoop: lists the entries of one folder ("." and ".." left out) in the order
// of the process locale's collation, optionally keeping only the names that match a wildcard
// pattern (UnixWildcardMatch.h), and hands out each entry as a file item whose status is read
// when the loop reaches it. The portable FileLoop (FileLoop.h) adds the check that the folder
// exists.
//
//     for (loop.Start(folder, false, U8("*.log")); loop.Unfinished(); ++loop)
//         Use(loop.Current());
//
// The inspector-mode start serves code that must meet every entry, also names that are not
// text in the local code page: such a name is either refused (FileIOError, code 0) or handed
// out as a binary location, as the caller asks.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/fileio/UnixFileItem.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace UnixPlatform {

// The text (UTF-8) of an entry's name as the inspector-mode loop gives it, or nothing when the
// name is not text in the local code page (the loop then gives a binary location).
std::optional<std::string> LoopNameText(const std::string& name);

class FileLoop {
public:
    // An item was asked of a loop that has no current item.
    class InvalidIteratorPosition : public DebuggableException {};

    FileLoop() = default;
    virtual ~FileLoop();
    FileLoop(const FileLoop&) = delete;
    FileLoop& operator=(const FileLoop&) = delete;

    // Lists `folder` afresh: the folder is opened once, listed through that descriptor and each
    // entry's status read relative to it. A folder that cannot be listed gives a loop without
    // entries (no error), except one whose path is longer than the system takes, which throws
    // the mapped file error: it cannot be told to be missing. An empty pattern keeps every entry.
    // Entry names are converted from the local code page to UTF-8, and a failing conversion
    // propagates. Reaching an entry reads its status; a lookup failure throws the mapped file error
    // from the Start or ++ that reached the entry (FileNotFoundError for an entry deleted since the
    // listing), except that a dangling link is accepted when `allowDanglingLinks` is set.
    void Start(const FileLocation& folder, bool allowDanglingLinks,
               const UStringRef<UTF8>& pattern);
    void init(const FileLocation& folder, bool allowDanglingLinks,
              const UStringRef<UTF8>& pattern) {
        Start(folder, allowDanglingLinks, pattern);
    }
    // The inspector-mode start. A name that does not convert to UTF-8 never matches a pattern.
    // With `checkNames`, a name that is not text in the local code page is handed out as a
    // binary location when `allowBinaryNames` is set and throws FileIOError (code 0) when not;
    // without it, such a name throws FileIOError (code 0). A folder with a binary location
    // forces both flags on.
    void Start(const FileLocation& folder, const UStringRef<UTF8>& pattern, bool checkNames,
               bool allowBinaryNames, bool allowDanglingLinks);

    // Moves to the next entry; nothing without a current item. After the last entry the list is
    // freed.
    FileLoop& operator++();

    // Whether there is a current item.
    bool Unfinished() const noexcept { return index_ < names_.size(); }
    // The current item; InvalidIteratorPosition when there is none.
    const FileItem& Current() const;
    // The current entry's name as the folder holds it (local code page bytes);
    // InvalidIteratorPosition when there is none.
    const std::string& CurrentRawName() const;
    // The open folder that holds the current entry, for looking at it again relative to the
    // folder; InvalidIteratorPosition when there is no current entry.
    int CurrentFolder() const;
    // Whether the last start opened a folder to list (also one without entries).
    bool Listed() const noexcept { return listed_; }

private:
    void Scan(const UStringRef<UTF8>& pattern);
    bool Keeps(const std::string& name, const UStringRef<UTF8>& pattern) const;
    FileLocation ChildOf(const std::string& name) const;
    void SetCurrentItem();
    // Closes the folder opened for the listing, if any.
    void CloseFolder() noexcept;

    FileItem item_;
    FileLocation folder_;
    // The kept entry names, raw bytes in the local code page, in their listed order.
    std::vector<std::string> names_;
    std::size_t index_ = 0;
    // The listed folder, open while the loop has entries, so that each entry's status is read
    // relative to it.
    int folderDescriptor_ = -1;
    bool listed_ = false;
    bool allowDanglingLinks_ = false;
    bool checkNames_ = false;
    bool allowBinaryNames_ = false;
    bool inspectorMode_ = false;
};

} // namespace UnixPlatform
