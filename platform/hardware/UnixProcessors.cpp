// Processor and memory facts from the system's processor folders, "cpuinfo" and "meminfo".
#include "platform/hardware/UnixProcessors.h"

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "platform/root/UnixPlatformRoot.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace UnixPlatform {

namespace {

// Whether the entry `name` of the open folder `folder` is a folder (a link to one counts).
bool IsFolderIn(int folder, const char* name) {
    struct stat status {};
    return ::fstatat(folder, name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> Number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || text.front() == '-') return std::nullopt;
    return value;
}

// The names of the "proc/cpuinfo" lines that a block keeps, in the order of their bits.
enum CpuInfoField : unsigned {
    processorField,
    fpuField,
    clockField,
    chipField,
    coreField,
    brandField,
    fieldCount,
};
constexpr std::string_view cFieldNames[fieldCount] = {"processor",   "fpu",     "cpu MHz",
                                                      "physical id", "core id", "model name"};

// A block being read: the fields set so far (the first line of a name counts) and whether it
// has any "name : value" line yet.
struct BlockReader {
    CpuInfoBlock block;
    unsigned seen = 0;
    bool any = false;

    void Add(std::string_view name, std::string_view value) {
        any = true;
        for (unsigned field = 0; field < fieldCount; ++field) {
            if (name != cFieldNames[field]) continue;
            if (seen & (1u << field)) return;
            seen |= 1u << field;
            Set(static_cast<CpuInfoField>(field), std::string(value));
            return;
        }
    }

    void Set(CpuInfoField field, const std::string& value) {
        switch (field) {
        case processorField:
            block.processor = Number(value);
            break;
        case fpuField:
            block.fpu = value == "yes";
            break;
        case clockField:
            block.clockMHz = std::atoi(value.c_str());
            break;
        case chipField:
            block.chipId = Number(value);
            break;
        case coreField:
            block.coreId = Number(value);
            break;
        default:
            block.brand = value;
            break;
        }
    }
};

// The whole of an opened stream.
std::string Contents(std::istream& in) {
    std::string text;
    char buffer[8192];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    return text;
}

// The blocks of "proc/cpuinfo", separated by lines without a colon; nothing when the file cannot
// be opened. The file is read whole and its lines looked at where they lie: a block per
// processor, of some thirty lines each, of which the blocks keep six.
std::optional<std::vector<CpuInfoBlock>> CpuInfoBlocks() {
    CloseOnExecInputFile in(PlatformPath("/proc/cpuinfo"));
    if (!in) return std::nullopt;
    const std::string text = Contents(in);
    std::vector<CpuInfoBlock> blocks;
    BlockReader reader;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (reader.any) blocks.push_back(std::exchange(reader, {}).block);
            continue;
        }
        reader.Add(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    }
    if (reader.any) blocks.push_back(reader.block);
    return blocks;
}

std::string ProcessorsFolder() {
    return PlatformPath("/sys/devices/system/cpu");
}

// The status of processor `id` from its folder in the open processors folder (-1: none, so that
// every processor is missing): looked up and read relative to the folders, a few calls each
// instead of a walk of the whole path.
int StatusBelow(int processors, std::int32_t id) {
    const std::string name = "cpu" + std::to_string(id);
    const OwnedDescriptor folder(
        id < 0 || processors < 0 ? -1 : OpenFolderAt(processors, name.c_str(), true));
    if (!folder.IsOpen()) {
        errno = EINVAL;
        return -1;
    }
    const OwnedDescriptor online(OpenRegularFileAt(folder.Get(), "online", O_RDONLY));
    if (!online.IsOpen()) return processorOnline;
    char text[32];
    ssize_t got;
    do
        got = ::read(online.Get(), text, sizeof text);
    while (got < 0 && errno == EINTR);
    if (got <= 0) return processorOnline;
    const std::string_view first(text, static_cast<std::size_t>(got));
    return Trimmed(first.substr(0, first.find('\n'))) == "0" ? processorOffline : processorOnline;
}

// The names of the processor folders ("cpu" and a number) of the open processors folder
// `processors`, sorted; an entry whose kind the listing does not give (a link, an unknown kind) is
// looked at. None when the folder is not open or cannot be listed.
std::vector<std::string> ProcessorFolderNames(int processors) {
    std::vector<std::string> names;
    if (processors < 0) return names;
    try {
        VisitFolderEntries(
            processors, [] { return FileLocation(ProcessorsFolder().c_str()); },
            [&](const char* entry, unsigned char kind) {
                const std::string name = entry;
                if (name.size() <= 3 || name.compare(0, 3, "cpu") != 0 || !Number(name.substr(3)))
                    return;
                if (kind == DT_DIR ||
                    ((kind == DT_LNK || kind == DT_UNKNOWN) && IsFolderIn(processors, entry)))
                    names.push_back(name);
            });
    } catch (const DebuggableException&) {
        return {};
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The processors named by the processors folder's own "online" file, a list of numbers and
// ranges ("0-3,8,10-11"); nothing when there is no such file or it does not read as a list.
std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>> OnlineList(int processors) {
    const OwnedDescriptor online(
        processors < 0 ? -1 : OpenRegularFileAt(processors, "online", O_RDONLY));
    if (!online.IsOpen()) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(online.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > 65536) return std::nullopt;
    }
    const std::string_view list = Trimmed(text);
    if (list.empty()) return std::nullopt;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item = list.substr(start, comma - start);
        const std::size_t dash = item.find('-');
        const auto first = Number(std::string(item.substr(0, dash)));
        const auto last =
            dash == std::string_view::npos ? first : Number(std::string(item.substr(dash + 1)));
        if (!first || !last || *first > *last || *last > INT32_MAX) return std::nullopt;
        ranges.emplace_back(static_cast<std::int64_t>(*first), static_cast<std::int64_t>(*last));
        start = comma + 1;
    }
    return ranges;
}

} // namespace

int ProcessorStatus(std::int32_t id) {
    return ProcessorReading().Status(id);
}

const CpuInfoBlock* ProcessorReading::BlockOf(std::int32_t id) const {
    for (const CpuInfoBlock& block : blocks_)
        if (block.processor == static_cast<std::uint64_t>(id)) return &block;
    return nullptr;
}

int ProcessorReading::Status(std::int32_t id) {
    auto found = statuses_.find(id);
    if (found == statuses_.end()) {
        if (!processors_) {
            processors_ =
                std::make_shared<OwnedDescriptor>(OpenFollowedFolder(ProcessorsFolder().c_str()));
            online_ = OnlineList(processors_->Get());
            if (online_) folders_ = ProcessorFolderNames(processors_->Get());
        }
        found = statuses_
                    .emplace(id, online_ ? StatusFromList(id) : StatusBelow(processors_->Get(), id))
                    .first;
    }
    if (found->second == -1) errno = EINVAL;
    return found->second;
}

int ProcessorReading::StatusFromList(std::int32_t id) const {
    if (id < 0 || !std::binary_search(folders_.begin(), folders_.end(), "cpu" + std::to_string(id)))
        return -1;
    for (const auto& [first, last] : *online_)
        if (first <= id && id <= last) return processorOnline;
    return processorOffline;
}

ProcessorReading ReadProcessors() {
    ProcessorReading reading;
    if (auto blocks = CpuInfoBlocks()) {
        reading.hasCpuInfo_ = true;
        reading.blocks_ = std::move(*blocks);
    }
    struct utsname names {};
    if (::uname(&names) == 0) reading.machine_ = names.machine;
    return reading;
}

bool ProcessorInfo(std::int32_t id, ProcessorInformation& info) {
    ProcessorReading reading = ReadProcessors();
    return ProcessorInfo(id, info, reading);
}

bool ProcessorInfo(std::int32_t id, ProcessorInformation& info, ProcessorReading& reading) {
    const int state = reading.Status(id);
    if (state < 0) return false;
    info = ProcessorInformation{};
    info.state = state;
    info.type = reading.Machine();
    if (const CpuInfoBlock* block = reading.BlockOf(id)) {
        if (block->fpu) info.fpuTypes = "i387 compatible";
        if (block->clockMHz) info.clockMHz = *block->clockMHz;
    }
    return true;
}

long ConfiguredProcessorCount() {
    const OwnedDescriptor processors(OpenFollowedFolder(ProcessorsFolder().c_str()));
    const std::size_t count = ProcessorFolderNames(processors.Get()).size();
    return count == 0 ? -1 : static_cast<long>(count);
}

std::optional<std::vector<ProcessorStatistics>> ReadProcessorStatistics() {
    ProcessorReading reading = ReadProcessors();
    return ReadProcessorStatistics(reading);
}

std::optional<std::vector<ProcessorStatistics>> ReadProcessorStatistics(ProcessorReading& reading) {
    if (!reading.HasCpuInfo()) return std::nullopt;
    std::vector<ProcessorStatistics> statistics;
    for (const CpuInfoBlock& block : reading.Blocks()) {
        if (!block.processor) continue;
        ProcessorStatistics entry;
        entry.state = reading.Status(static_cast<std::int32_t>(*block.processor)) == processorOnline
                          ? "on-line"
                          : "off-line";
        entry.chipId = block.chipId;
        entry.coreId = block.coreId;
        entry.brand = block.brand;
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
        std::string value(Trimmed(std::string_view(line).substr(colon + 1)));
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
