// Replacing a file through a temporary file beside it and rename(2), or making one that is not
// there yet through link(2).
#include "foundation/io/fileio/UnixFileReplacement.h"

#include "foundation/io/fileerrors/FileErrorKinds.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace UnixPlatform {

namespace {

const std::string suffixTemplate = ".XXXXXX";

// The temporary file's location: the target's path with the suffix that mkostemp chose, a binary
// location when the target is one.
FileLocation TemporaryLocationOf(const FileLocation& target, const std::string& madePath) {
    const std::string suffix = madePath.substr(madePath.size() - suffixTemplate.size());
    if (target.IsBinary()) {
        const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(madePath.data());
        return FileLocation(UStringRef<Binary8Bit>(bytes, bytes + madePath.size()));
    }
    std::string path = EncodingCast<std::string>(target.PathRef()) + suffix;
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

} // namespace

void ReplaceFileAtomically(const FileLocation& from, const FileLocation& to) {
    if (::rename(from.LibPath().begin(), to.LibPath().begin()) != 0)
        throw FileMoveError(from, to, errno);
}

void FileReplacement::TemporaryPath::Create(const FileLocation& target) {
    std::string made = std::string(target.LibPath().begin()) + suffixTemplate;
    const int descriptor = ::mkostemp(made.data(), O_CLOEXEC);
    if (descriptor == -1) ThrowError(target, errno);
    RecordLocation(TemporaryLocationOf(target, made));
    Adopt(descriptor);
}

FileReplacement::FileReplacement(const FileLocation& target) : target_(target) {
    path_.Create(target_);
}

FileReplacement::~FileReplacement() {
    if (committed_) return;
    try {
        path_.Close();
        ::unlink(path_.Location().LibPath().begin());
    } catch (...) {
        // A close that fails still releases the descriptor; the path was usable when the file
        // was made, so it can fail here only for lack of memory.
    }
}

void FileReplacement::Commit() {
    path_.Flush();
    path_.Close();
    ReplaceFileAtomically(path_.Location(), target_);
    committed_ = true;
}

bool FileReplacement::CommitIfAbsent() {
    path_.Flush();
    path_.Close();
    const auto temporary = path_.Location().LibPath();
    const int linked = ::link(temporary.begin(), target_.LibPath().begin());
    const int error = errno;
    ::unlink(temporary.begin());
    committed_ = true;
    if (linked == 0) return true;
    if (error == EEXIST) return false;
    throw FileMoveError(path_.Location(), target_, error);
}

} // namespace UnixPlatform
