// The kernel's generated file systems, by their statfs type: a closed list.
#include "foundation/io/fileio/UnixKernelFileSystems.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>

namespace UnixPlatform {

namespace {

// The types of configfs, the POSIX message queues and FUSE's control file system, which the
// system's headers do not name.
constexpr long configfsMagic = 0x62656570;
constexpr long mqueueMagic = 0x19800202;
constexpr long fuseControlMagic = 0x65735543;

// The statfs types of the file systems whose files the kernel makes up as they are read. A
// message queue's file states 80 bytes and reads as one shorter line of its state.
constexpr std::array<long, 14> kernelGeneratedTypes = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,      CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,
    TRACEFS_MAGIC,    SECURITYFS_MAGIC, configfsMagic,      BPF_FS_MAGIC,        PSTOREFS_MAGIC,
    EFIVARFS_MAGIC,   mqueueMagic,      BINFMTFS_MAGIC,     fuseControlMagic,
};

bool IsKernelGenerated(const struct statfs& fileSystem) noexcept {
    const auto type = static_cast<long>(fileSystem.f_type);
    return std::find(kernelGeneratedTypes.begin(), kernelGeneratedTypes.end(), type) !=
           kernelGeneratedTypes.end();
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
