// Files of the kernel's generated file systems (the process file system and sysfs) for the tests
// of file readers: none of them states the size that reading it gives. Their contents stay the
// same while a test runs and are the same for every process that reads them. Also the digests
// that the system's own tools give of a file, to compare a reader's with.
#pragma once

#include <string>
#include <vector>

namespace Testing {

struct KernelFile {
    const char* path;
    const char* stated; // the size the system states for it
};

inline constexpr KernelFile kernelFiles[] = {
    {"/proc/version", "none: a seek to its end is refused"},
    {"/proc/filesystems", "none: a seek to its end is refused"},
    {"/proc/sys/kernel/ostype", "0 bytes"},
    {"/sys/class/net/lo/mtu", "4096 bytes"},
    {"/sys/devices/system/cpu/possible", "4096 bytes"},
};

// The kernel files that this process can read. Each one it cannot read is reported on standard
// output as a skipped row, with the reason.
std::vector<KernelFile> ReadableKernelFiles();

// The digest in hexadecimal that the system's own tool `tool` (md5sum, sha256sum …) gives of the
// file at `path` (a path without single quotes); empty when the tool cannot be run.
std::string ToolDigest(const std::string& tool, const std::string& path);

} // namespace Testing
