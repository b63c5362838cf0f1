// Replacing a file through a temporary file beside it and rename(2), or making one that is not
// there yet through link(2); both below the target's folder, walked to from descriptors, so that a
// link another user put on the way never leads the new file into a folder of root's.
#include "foundation/io/fileio/UnixFileReplacement.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace UnixPlatform {

namespace {

// The temporary file's location beside the target, whose name in its folder is `name` (the
// bytes the system takes): for a text target, the target's text and the temporary name's suffix,
// a text location as the target is, in any locale; a binary location (the bytes the system takes)
// when the target is one, or when the temporary name had to shorten the target's name.
FileLocation TemporaryLocationOf(const FileLocation& target, const std::string& name,
                                 const std::string& temporaryName) {
    if (!target.IsBinary() && temporaryName.compare(0, name.size(), name) == 0) {
        const std::string path =
            EncodingCast<std::string>(target.PathRef()) + temporaryName.substr(name.size());
        return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
    }
    const std::string targetPath = target.LibPath().begin();
    const std::string path = targetPath.substr(0, targetPath.rfind('/') + 1) + temporaryName;
    const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(path.data());
    return FileLocation(UStringRef<Binary8Bit>(bytes, bytes + path.size()));
}

} // namespace

void ReplaceFileAtomically(const FileLocation& from, const FileLocation& to) {
    if (::rename(from.LibPath().begin(), to.LibPath().begin()) != 0)
        throw FileMoveError(from, to, errno);
}

std::string FileReplacement::TemporaryPath::Create(int folder, const std::string& name,
                                                   const FileLocation& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = NameBeside(name);
        int descriptor;
        do
            descriptor = ::openat(folder, temporary.c_str(),
                                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        while (descriptor == -1 && errno == EINTR);
        if (descriptor == -1 && errno == EEXIST) continue;
        if (descriptor == -1) ThrowError(target, errno);
        RecordLocation(TemporaryLocationOf(target, name, temporary));
        Adopt(descriptor);
        return temporary;
    }
    ThrowError(target, EEXIST);
    return std::string();
}

FileReplacement::FileReplacement(const FileLocation& target) : target_(target) {
    const WalkedEntry entry = WalkTo(target_, LastLink::Kept);
    folder_ = OwnedDescriptor(::fcntl(entry.Folder(), F_DUPFD_CLOEXEC, 0));
    if (!folder_.IsOpen()) path_.ThrowError(target_, errno);
    name_ = entry.NameBytes();
    temporaryName_ = path_.Create(folder_.Get(), name_, target_);
}

FileReplacement::~FileReplacement() {
    if (committed_) return;
    try {
        path_.Close();
        ::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
    } catch (...) {
        // A close that fails still releases the descriptor; the path was usable when the file
        // was made, so it can fail here only for lack of memory.
    }
}

void FileReplacement::Commit() {
    path_.Flush();
    path_.Close();
    if (::renameat(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str()) != 0)
        throw FileMoveError(path_.Location(), target_, errno);
    committed_ = true;
}

bool FileReplacement::CommitIfAbsent() {
    path_.Flush();
    path_.Close();
    const int linked =
        ::linkat(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str(), 0);
    const int error = errno;
    ::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
    committed_ = true;
    if (linked == 0) return true;
    if (error == EEXIST) return false;
    throw FileMoveError(path_.Location(), target_, error);
}

} // namespace UnixPlatform
