// UnixPlatform's processor and memory calls: the target system's p_online, processor_info, the
// configured processor count, the "cpu_info" kernel statistics and the memory page counts.
// They read "/sys/devices/system/cpu", "/proc/cpuinfo" and "/proc/meminfo" below the platform
// root:
//   - a processor id exists when "sys/devices/system/cpu/cpu<id>" is a folder; its "online" file
//     reads "0" for an offline processor (a processor without that file is online); where the
//     processors folder has an "online" file of its own, the list of the online processors
//     ("0-3,8"), that list answers for every processor of a walk in one reading;
//   - the configured count is the number of such folders;
//   - the processor's block of "proc/cpuinfo" (the one whose "processor" line gives its id)
//     gives the clock ("cpu MHz"), the floating-point unit ("fpu": "yes"), the package
//     ("physical id"), the core ("core id") and the brand ("model name").
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace UnixPlatform {

class OwnedDescriptor;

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

// One processor's block of "proc/cpuinfo": the lines these calls read, each the first of its
// name in the block.
struct CpuInfoBlock {
    std::optional<std::uint64_t> processor; // "processor", when it is a number
    bool fpu = false;                       // "fpu" reads "yes"
    std::optional<int> clockMHz;            // "cpu MHz", its leading whole number
    std::optional<std::uint64_t> chipId;    // "physical id", when it is a number
    std::optional<std::uint64_t> coreId;    // "core id", when it is a number
    std::optional<std::string> brand;       // "model name"
};

// The processor facts of one walk over the processors: "proc/cpuinfo" and the machine type
// (uname) are read when it is made (ReadProcessors), and each processor's status the first time
// it is asked for, so that a walk reads each once however often it looks.
class ProcessorReading {
public:
    // Nothing read: no blocks, no machine type.
    ProcessorReading() = default;

    // Whether "proc/cpuinfo" could be read.
    bool HasCpuInfo() const { return hasCpuInfo_; }
    const std::vector<CpuInfoBlock>& Blocks() const { return blocks_; }
    // The block whose "processor" line gives `id`; null when there is none.
    const CpuInfoBlock* BlockOf(std::int32_t id) const;
    // uname's machine type; empty when uname failed.
    const std::string& Machine() const { return machine_; }
    // ProcessorStatus(id), read the first time; -1 with errno EINVAL for an id that does not
    // exist, every time.
    int Status(std::int32_t id);

private:
    friend ProcessorReading ReadProcessors();

    // The status of an id from the folder names and the online list.
    int StatusFromList(std::int32_t id) const;

    bool hasCpuInfo_ = false;
    std::vector<CpuInfoBlock> blocks_;
    std::string machine_;
    std::map<std::int32_t, int> statuses_;
    // The processors folder, opened at the first status asked for; shared by copies.
    std::shared_ptr<OwnedDescriptor> processors_;
    // Read with the folder: its online list, when it has one, and then its processor folders.
    std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>> online_;
    std::vector<std::string> folders_;
};
ProcessorReading ReadProcessors();

// What processor_info answers: false with errno EINVAL for an id that does not exist.
bool ProcessorInfo(std::int32_t id, ProcessorInformation& info);
// processor_info within a walk: the status, the blocks and the machine type of `reading`.
bool ProcessorInfo(std::int32_t id, ProcessorInformation& info, ProcessorReading& reading);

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
// The same within a walk, from the blocks and the statuses of `reading`.
std::optional<std::vector<ProcessorStatistics>> ReadProcessorStatistics(ProcessorReading& reading);

struct MemoryPages {
    long pageSize = -1;
    long physicalPages = -1;
    long availablePages = -1;
};

// sysconf's page size and page counts. The pages are of 1024 bytes, counted by the "MemTotal" and
// "MemFree" lines of "proc/meminfo" (in kB); a count that cannot be read is -1.
MemoryPages ReadMemoryPages();

} // namespace UnixPlatform
