// The kernel's generated file systems, by their statfs type.
#include "foundation/io/fileio/UnixKernelFileSystems.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace UnixPlatform {

namespace {

bool IsKernelGenerated(const struct statfs& fileSystem) noexcept {
    return fileSystem.f_type == PROC_SUPER_MAGIC || fileSystem.f_type == SYSFS_MAGIC;
}

} // namespace

bool OnKernelGeneratedFileSystem(int descriptor) noexcept {
    struct statfs fileSystem {};
    return ::fstatfs(descriptor, &fileSystem) == 0 && IsKernelGenerated(fileSystem);
}

bool OnProcessFileSystem(const char* path) noexcept {
    struct statfs fileSystem {};
    return ::statfs(path, &fileSystem) == 0 && fileSystem.f_type == PROC_SUPER_MAGIC;
}

} // namespace UnixPlatform
