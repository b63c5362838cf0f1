// SetDirectory: getcwd and chdir around the running action.
#include "agent/actions/running/SetDirectory.h"

#include "foundation/io/fileerrors/FileIOError.h"

#include <unistd.h>

#include <cerrno>

namespace UnixPlatform {

namespace {

constexpr std::size_t cWorkingFolderBufferSize = 1024;

int ChangeInto(const FileLocation& folder) {
    const auto path = folder.LibPath();
    return ::chdir(path.begin()) == 0 ? 0 : errno;
}

} // namespace

FileLocation GetOldDirectory() {
    char buffer[cWorkingFolderBufferSize];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return FileLocation();
    return FileLocation(UnixPlatform::FileLocation(buffer));
}

SetDirectory::SetDirectory() : previous(GetOldDirectory()) {}

SetDirectory::SetDirectory(const FileLocation& target) {
    if (target.IsEmpty()) return;
    FileLocation remembered = GetOldDirectory();
    if (const int error = ChangeInto(target); error != 0) throw FileIOError(target, error);
    previous = std::move(remembered);
}

SetDirectory::~SetDirectory() {
    Reset();
}

void SetDirectory::Reset() {
    if (previous.IsEmpty()) return;
    ChangeInto(previous);
    previous = FileLocation();
}

} // namespace UnixPlatform
