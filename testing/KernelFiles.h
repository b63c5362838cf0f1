// Files of the kernel's generated file systems (the process file system, sysfs and the control
// groups of both versions) for the tests of file readers: none of them states the size that
// reading it gives. Their contents stay the same while a test runs and are the same for every
// process that reads them. Also the digests and line counts that the system's own tools give of
// a file, to compare a reader's with, and the kernel's count of a thread's reads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Testing {

struct KernelFile {
    const char* path;
    const char* stated;          // the size the system states for it
    const char* needs = nullptr; // what the machine must mount for the file to be there
};

inline constexpr KernelFile kernelFiles[] = {
    {"/proc/version", "none: a seek to its end is refused"},
    {"/proc/filesystems", "none: a seek to its end is refused"},
    {"/proc/sys/kernel/ostype", "0 bytes"},
    {"/sys/class/net/lo/mtu", "4096 bytes"},
    {"/sys/devices/system/cpu/possible", "4096 bytes"},
    {"/sys/fs/cgroup/cpu/cpu.shares", "0 bytes",
     "control groups version 1 with the cpu controller at /sys/fs/cgroup/cpu"},
    {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "0 bytes",
     "control groups version 1 with the memory controller at /sys/fs/cgroup/memory"},
    {"/sys/fs/cgroup/unified/cgroup.controllers", "0 bytes",
     "control groups version 2 beside version 1, at /sys/fs/cgroup/unified"},
    {"/sys/fs/cgroup/cgroup.controllers", "0 bytes",
     "control groups version 2 alone, at /sys/fs/cgroup"},
};

// The kernel files that this process can read. Each one it cannot read is reported on standard
// output as a skipped row, with the reason (what the machine does not mount, for a row that
// needs a mount).
std::vector<KernelFile> ReadableKernelFiles();

// The read calls (read, pread …) that the calling thread made and the bytes they returned, as the
// kernel accounts them.
struct ReadCounts {
    std::uint64_t calls = 0;
    std::uint64_t bytes = 0;
};

// The reads that `action` makes on the calling thread; nullopt where the kernel keeps no
// accounting of them (no /proc/thread-self/io). The reads that take the measure are left out.
std::optional<ReadCounts> ReadsOf(const std::function<void()>& action);

// The digest in hexadecimal that the system's own tool `tool` (md5sum, sha256sum …) gives of the
// file at `path` (a path without single quotes); empty when the tool cannot be run.
std::string ToolDigest(const std::string& tool, const std::string& path);
// The count of line feeds in the file at `path` as `wc -l` gives it; nullopt when it cannot be
// run.
std::optional<std::uint64_t> ToolLineCount(const std::string& path);
// The JSON text of the file at `path` as `python3 -m json.tool --compact` prints it; nullopt when
// the tool refuses the file (it is not JSON) or cannot be run.
std::optional<std::string> ToolJSON(const std::string& path);

} // namespace Testing
