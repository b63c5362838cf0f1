// The zone calls over the fixture's kernel table, or over the one global zone of this machine.
#include "platform/zones/UnixZoneCalls.h"

#include "platform/root/UnixPlatformRoot.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct KernelZone {
    long id = 0;
    // Attribute fields in table order: name, status, init pid, boot args, brand, memory cap,
    // scheduling class, flags.
    std::vector<std::string> fields;
};

constexpr int kName = 2;
constexpr int kStatus = 3;
constexpr int kInitPid = 7;
constexpr int kBootArgs = 10;
constexpr int kBrand = 11;
constexpr int kMemoryCap = 12;
constexpr int kSchedulingClass = 13;
constexpr int kFlags = 14;

// The C library's stream and line reader rather than the C++ streams: this library is loaded into
// every program that links it, and it carries the few pieces of the C++ runtime it uses itself.
class TableFile {
public:
    explicit TableFile(const std::string& path) : file_(std::fopen(path.c_str(), "re")) {}
    ~TableFile() {
        std::free(line_);
        if (file_ != nullptr) std::fclose(file_);
    }
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // The next line without its line break; false at the end.
    bool ReadLine(std::string& line) {
        const ssize_t length = ::getline(&line_, &capacity_, file_);
        if (length < 0) return false;
        line.assign(line_, static_cast<std::size_t>(length));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return true;
    }

private:
    std::FILE* file_;
    char* line_ = nullptr;
    std::size_t capacity_ = 0;
};

std::vector<KernelZone> KernelTable() {
    TableFile in(UnixPlatform::PlatformPath("/proc/zones"));
    if (!in.IsOpen()) return {KernelZone{0, {"global", "4", "1", "", "", "", "", ""}}};
    std::vector<KernelZone> zones;
    std::string line;
    while (in.ReadLine(line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const auto tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        if (fields.size() < 2 || fields[0].empty()) continue;
        KernelZone zone;
        zone.id = std::strtol(fields[0].c_str(), nullptr, 10);
        zone.fields.assign(fields.begin() + 1, fields.end());
        zone.fields.resize(8);
        zones.push_back(std::move(zone));
    }
    return zones;
}

std::optional<KernelZone> ZoneOf(int id) {
    for (KernelZone& zone : KernelTable())
        if (zone.id == id) return zone;
    return std::nullopt;
}

ssize_t Fail(int error) {
    errno = error;
    return -1;
}

ssize_t CopyText(const std::string& text, void* buffer, std::size_t length) {
    if (text.size() + 1 > length) return Fail(ENAMETOOLONG);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<ssize_t>(text.size() + 1);
}

template <class T>
ssize_t CopyNumber(const std::string& text, void* buffer, std::size_t length) {
    if (text.empty()) return Fail(EINVAL);
    if (length < sizeof(T)) return Fail(EINVAL);
    const T value = static_cast<T>(std::strtoull(text.c_str(), nullptr, 0));
    std::memcpy(buffer, &value, sizeof value);
    return sizeof value;
}

} // namespace

extern "C" {

int getzoneid() {
    return 0;
}

int getzoneidbyname(const char* name) {
    if (name == nullptr) return static_cast<int>(Fail(EINVAL));
    for (const KernelZone& zone : KernelTable())
        if (zone.fields[0] == name) return static_cast<int>(zone.id);
    return static_cast<int>(Fail(EINVAL));
}

ssize_t getzonenamebyid(int id, char* buffer, std::size_t length) {
    const auto zone = ZoneOf(id);
    if (!zone) return Fail(EINVAL);
    const std::string& name = zone->fields[0];
    if (length > 0) {
        const std::size_t copied = name.size() < length ? name.size() : length - 1;
        std::memcpy(buffer, name.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<ssize_t>(name.size() + 1);
}

int zone_list(int* ids, unsigned* count) {
    if (count == nullptr) return static_cast<int>(Fail(EFAULT));
    const std::vector<KernelZone> zones = KernelTable();
    for (std::size_t i = 0; i < zones.size() && i < *count; ++i)
        ids[i] = static_cast<int>(zones[i].id);
    *count = static_cast<unsigned>(zones.size());
    return 0;
}

ssize_t zone_getattr(int id, int attribute, void* buffer, std::size_t length) {
    const auto zone = ZoneOf(id);
    if (!zone) return Fail(EINVAL);
    const std::vector<std::string>& f = zone->fields;
    switch (attribute) {
    case kName:
        return CopyText(f[0], buffer, length);
    case kStatus:
        return CopyNumber<std::int32_t>(f[1], buffer, length);
    case kInitPid:
        return CopyNumber<std::int32_t>(f[2], buffer, length);
    case kBootArgs:
        return CopyText(f[3], buffer, length);
    case kBrand:
        return f[4].empty() ? Fail(EINVAL) : CopyText(f[4], buffer, length);
    case kMemoryCap:
        return CopyNumber<std::uint64_t>(f[5], buffer, length);
    case kSchedulingClass:
        return f[6].empty() ? Fail(EINVAL) : CopyText(f[6], buffer, length);
    case kFlags:
        return CopyNumber<std::uint16_t>(f[7], buffer, length);
    default:
        return Fail(EINVAL);
    }
}
}
