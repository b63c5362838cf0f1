// UnixPlatform's processor and memory calls: the target system's p_online, processor_info, the
// configured processor count, the "cpu_info" kernel statistics and the memory page counts.
// They read "/sys/devices/system/cpu", "/proc/cpuinfo" and "/proc/meminfo" below the platform
// root:
//   - a processor id exists when "sys/devices/system/cpu/cpu<id>" is a folder; its "online" file
//     reads "0" for an offline processor (a processor without that file is online);
//   - the configured count is the number of such folders;
//   - the processor's block of "proc/cpuinfo" (the one whose "processor" line gives its id)
//     gives the clock ("cpu MHz"), the floating-point unit ("fpu": "yes"), the package
//     ("physical id"), the core ("core id") and the brand ("model name").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace UnixPlatform {

inline constexpr int processorOffline = 1;
inline constexpr int processorOnline = 2;
inline constexpr int processorPoweredOff = 5;

// What p_online(id, P_STATUS) answers: the state, or -1 with errno EINVAL for an id that does not
// exist.
int ProcessorStatus(std::int32_t id);

struct ProcessorInformation {
    int state = 0;
    std::string type;
    std::string fpuTypes;
    int clockMHz = 0;
};

// What processor_info answers: false with errno EINVAL for an id that does not exist.
bool ProcessorInfo(std::int32_t id, ProcessorInformation& info);

// "proc/cpuinfo" read once, for a walk over several processors: its blocks, each a map of its
// "name : value" lines; none when the file cannot be read.
struct CpuInfo {
    std::vector<std::map<std::string, std::string>> blocks;
};
CpuInfo ReadCpuInfo();

// processor_info with the blocks of a reading made before.
bool ProcessorInfo(std::int32_t id, ProcessorInformation& info, const CpuInfo& cpuinfo);

// sysconf(_SC_NPROCESSORS_CONF): the number of processor folders; -1 when there is none.
long ConfiguredProcessorCount();

// One "cpu_info" kernel statistic: the named values that are present.
struct ProcessorStatistics {
    std::string state; // "on-line" or "off-line"
    std::optional<std::uint64_t> chipId;
    std::optional<std::uint64_t> coreId;
    std::optional<std::string> brand;
};

// The "cpu_info" statistics in processor order; nothing when "proc/cpuinfo" cannot be read.
std::optional<std::vector<ProcessorStatistics>> ReadProcessorStatistics();

struct MemoryPages {
    long pageSize = -1;
    long physicalPages = -1;
    long availablePages = -1;
};

// sysconf's page size and page counts. The pages are of 1024 bytes, counted by the "MemTotal" and
// "MemFree" lines of "proc/meminfo" (in kB); a count that cannot be read is -1.
MemoryPages ReadMemoryPages();

} // namespace UnixPlatform
