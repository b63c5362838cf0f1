// Processor and memory facts from the system's processor folders, "cpuinfo" and "meminfo".
#include "platform/hardware/UnixProcessors.h"

#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "platform/root/UnixPlatformRoot.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <utility>

namespace UnixPlatform {

namespace {

std::string CpuFolder(std::int32_t id) {
    return PlatformPath("/sys/devices/system/cpu/cpu" + std::to_string(id));
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string Trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::optional<std::uint64_t> Number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || text.front() == '-') return std::nullopt;
    return value;
}

using Block = std::map<std::string, std::string>;

// The blocks of "proc/cpuinfo", each a map of its "name : value" lines; nothing when the file
// cannot be opened.
std::optional<std::vector<Block>> CpuInfoBlocks() {
    CloseOnExecInputFile in(PlatformPath("/proc/cpuinfo"));
    if (!in) return std::nullopt;
    std::vector<Block> blocks(1);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            if (!blocks.back().empty()) blocks.emplace_back();
            continue;
        }
        blocks.back().emplace(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    }
    if (blocks.back().empty()) blocks.pop_back();
    return blocks;
}

std::optional<Block> CpuInfoOf(std::int32_t id, const CpuInfo& cpuinfo) {
    for (const Block& block : cpuinfo.blocks) {
        const auto found = block.find("processor");
        if (found != block.end() && Number(found->second) == static_cast<std::uint64_t>(id))
            return block;
    }
    return std::nullopt;
}

std::optional<std::string> Field(const Block& block, const char* name) {
    const auto found = block.find(name);
    if (found == block.end()) return std::nullopt;
    return found->second;
}

} // namespace

int ProcessorStatus(std::int32_t id) {
    if (id < 0 || !IsFolder(CpuFolder(id))) {
        errno = EINVAL;
        return -1;
    }
    CloseOnExecInputFile online(CpuFolder(id) + "/online");
    std::string text;
    if (online && std::getline(online, text) && Trimmed(text) == "0") return processorOffline;
    return processorOnline;
}

CpuInfo ReadCpuInfo() {
    CpuInfo cpuinfo;
    if (auto blocks = CpuInfoBlocks()) cpuinfo.blocks = std::move(*blocks);
    return cpuinfo;
}

bool ProcessorInfo(std::int32_t id, ProcessorInformation& info) {
    if (ProcessorStatus(id) < 0) return false;
    return ProcessorInfo(id, info, ReadCpuInfo());
}

bool ProcessorInfo(std::int32_t id, ProcessorInformation& info, const CpuInfo& cpuinfo) {
    const int state = ProcessorStatus(id);
    if (state < 0) return false;
    info = ProcessorInformation{};
    info.state = state;
    struct utsname names {};
    if (::uname(&names) == 0) info.type = names.machine;
    if (const auto block = CpuInfoOf(id, cpuinfo)) {
        if (Field(*block, "fpu") == "yes") info.fpuTypes = "i387 compatible";
        if (const auto mhz = Field(*block, "cpu MHz")) info.clockMHz = std::atoi(mhz->c_str());
    }
    return true;
}

long ConfiguredProcessorCount() {
    DIR* folder = ::opendir(PlatformPath("/sys/devices/system/cpu").c_str());
    if (folder == nullptr) return -1;
    long count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() > 3 && name.compare(0, 3, "cpu") == 0 && Number(name.substr(3)) &&
            IsFolder(PlatformPath("/sys/devices/system/cpu/" + name)))
            ++count;
    }
    ::closedir(folder);
    return count == 0 ? -1 : count;
}

std::optional<std::vector<ProcessorStatistics>> ReadProcessorStatistics() {
    const auto blocks = CpuInfoBlocks();
    if (!blocks) return std::nullopt;
    std::vector<ProcessorStatistics> statistics;
    for (const Block& block : *blocks) {
        const auto id = Number(Field(block, "processor").value_or(""));
        if (!id) continue;
        ProcessorStatistics entry;
        entry.state = ProcessorStatus(static_cast<std::int32_t>(*id)) == processorOnline
                          ? "on-line"
                          : "off-line";
        entry.chipId = Number(Field(block, "physical id").value_or(""));
        entry.coreId = Number(Field(block, "core id").value_or(""));
        entry.brand = Field(block, "model name");
        statistics.push_back(std::move(entry));
    }
    return statistics;
}

MemoryPages ReadMemoryPages() {
    MemoryPages pages;
    pages.pageSize = 1024;
    CloseOnExecInputFile in(PlatformPath("/proc/meminfo"));
    std::string line;
    while (in && std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon);
        std::string value = Trimmed(line.substr(colon + 1));
        if (value.size() > 3 && value.compare(value.size() - 3, 3, " kB") == 0)
            value.resize(value.size() - 3);
        const auto count = Number(value);
        if (!count || *count > static_cast<std::uint64_t>(INT64_MAX / 1024)) continue;
        if (name == "MemTotal") pages.physicalPages = static_cast<long>(*count);
        if (name == "MemFree") pages.availablePages = static_cast<long>(*count);
    }
    return pages;
}

} // namespace UnixPlatform
