// UnixPlatform::FileReplacement: the new content of a file, written to a temporary file beside it
// and put in its place in one step (rename), so that a reader, or the file system after a crash,
// finds either the whole old file or the whole new one, never a part of either:
//
//     FileReplacement replacement(location);
//     UnixPlatform::FileWriter(replacement.Path(), 0) << bytes;
//     replacement.Commit();
//
// A replacement that is destroyed without a successful Commit removes its temporary file and
// leaves the target alone.
#pragma once

#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <string>

namespace UnixPlatform {

// Renames the file `from` over `to` in one step (rename): `to` is either still the old file or
// already the new one, whatever happens meanwhile. Both must be on one file system. A failure
// throws FileMoveError naming both files and leaves both as they were.
void ReplaceFileAtomically(const FileLocation& from, const FileLocation& to);

class FileReplacement {
public:
    // Creates the temporary file, named after `target` with a unique suffix of a dot and six
    // characters, exclusively and readable and writable by the owner only, in the target's folder
    // walked to from descriptors. Throws the writing path's file error when it cannot be created,
    // SymbolicLinkInTheWay when an untrusted link stands on the way to the folder.
    explicit FileReplacement(const FileLocation& target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The open temporary file, to write the new content through.
    FileWritingPath& Path() noexcept { return path_; }
    const FileLocation& TemporaryLocation() const noexcept { return path_.Location(); }

    // Forces the content to disk, closes the file and renames it over the target. A failed flush
    // or close throws the writing path's error, a failed rename FileMoveError naming both files;
    // the target is unchanged then.
    void Commit();
    // As Commit, but the temporary file is linked in place only when no target exists yet: true
    // when it was; false, the temporary removed, when another file stands there already (which
    // stays). A failed flush or close throws the writing path's error, a failed link FileMoveError
    // naming both files.
    bool CommitIfAbsent();

private:
    // A writing path that can take over the descriptor of the temporary file, made exclusively
    // below the target's folder.
    class TemporaryPath : public FileWritingPath {
    public:
        // Makes the temporary file beside `name` in `folder`; its name, or throws.
        std::string Create(int folder, const std::string& name, const FileLocation& target);
    };

    FileLocation target_;
    // The target's folder, walked to from descriptors (a link on the way followed only when it
    // is trusted), and the target's and the temporary file's names in it: the temporary file is
    // made, renamed, linked and removed there, never by a path that could lead elsewhere since.
    OwnedDescriptor folder_;
    std::string name_;
    std::string temporaryName_;
    TemporaryPath path_;
    bool committed_ = false;
};

} // namespace UnixPlatform
