// chmod and chown of the folders and files actions run from.
#include "files/storage/ActionFolderModes.h"

#include "foundation/io/fileerrors/FileIOError.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string PathOf(const FileLocation& location) {
    const auto path = location.LibPath();
    return std::string(path.begin());
}

} // namespace

void SetActionFolderMode(const FileLocation& folder) {
    if (::geteuid() == 0 && ::chown(PathOf(folder).c_str(), 0, 0) != 0)
        throw FileIOError(folder, errno);
    if (::chmod(PathOf(folder).c_str(), cActionFolderMode) != 0) throw FileIOError(folder, errno);
}

void RemoveGroupAndOtherWrite(const FileLocation& folder) {
    struct stat status {};
    if (::stat(PathOf(folder).c_str(), &status) != 0) throw FileIOError(folder, errno);
    const mode_t mode = status.st_mode & 07777;
    if ((mode & 022) == 0) return;
    if (::chmod(PathOf(folder).c_str(), mode & ~static_cast<mode_t>(022)) != 0)
        throw FileIOError(folder, errno);
}

void SetActionFileMode(const FileLocation& file) {
    if (::chmod(PathOf(file).c_str(), cActionFileMode) != 0) throw FileIOError(file, errno);
}

void SetActionFileMode(int descriptor, const FileLocation& file) {
    if (::fchmod(descriptor, cActionFileMode) != 0) throw FileIOError(file, errno);
}
