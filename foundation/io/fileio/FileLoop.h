// FileLoop: the portable directory loop. It lists a folder's entries like the platform loop
// (UnixFileLoop.h) and hands them out as portable file items:
//
//     for (FileLoop loop(folder, U8(""), false); loop.Unfinished(); ++loop)
//         total += loop->Info().Size();
//
// A missing folder, or a location that is not a folder, is no error: the loop is simply not
// started and has no items. The folder is opened once; what the loop lists and looks at is what
// that descriptor holds.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/UnixFileLoop.h"

// An item was asked of a loop that was not started on an existing folder.
class FileLoopUninitialized : public DebuggableException {};

class FileLoop : public UnixPlatform::FileLoop {
public:
    FileLoop() = default;
    // Starts at once; see Start.
    FileLoop(const FileLocation& folder, const UStringRef<UTF8>& pattern, bool flag) {
        Start(folder, pattern, flag);
    }

    // Lists the entries of `folder` that match `pattern` (empty: every entry) when something
    // is there and it is a folder (a symbolic link to a folder will do). Dangling links among the
    // entries are errors (FileNotFoundError when the loop reaches them). The flag has no effect
    // on this platform.
    void Start(const FileLocation& folder, const UStringRef<UTF8>& pattern, bool flag);
    // Start(folder, pattern, false).
    void WildcardStart(const FileLocation& folder, const UStringRef<UTF8>& pattern) {
        Start(folder, pattern, false);
    }
    // Start in the platform loop's inspector mode (UnixFileLoop.h), for code that must meet
    // names that are not text: with `checkNames` and `allowBinaryNames` such a name comes as a
    // binary location. Dangling links are errors, as with Start, unless `allowDanglingLinks`
    // (then they are items whose target status is empty, for the listings of links).
    void InspectorStart(const FileLocation& folder, const UStringRef<UTF8>& pattern,
                        bool checkNames, bool allowBinaryNames, bool allowDanglingLinks = false);

    // Whether there is a current item.
    bool Unfinished() const noexcept { return started_ && UnixPlatform::FileLoop::Unfinished(); }
    // The current entry. Throws FileLoopUninitialized when the loop was not started on a folder
    // and UnixPlatform::FileLoop::InvalidIteratorPosition when it has no current item.
    const FileItem& operator*() const;
    const FileItem* operator->() const { return &**this; }

private:
    bool started_ = false;
    mutable FileItem current_;
};
