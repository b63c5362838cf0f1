// The virtualization library's answers from fixture files, "cpuinfo" and the DMI identity files.
#include "platform/hardware/UnixVirtualization.h"

#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "platform/root/UnixPlatformRoot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace UnixPlatform {

namespace {

// The whole file, or nothing with errno set by the failed open.
std::optional<std::string> ReadFile(const std::string& platformPath) {
    errno = 0;
    CloseOnExecInputFile in(PlatformPath(platformPath));
    if (!in) {
        if (errno == 0) errno = ENOENT;
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool HasHypervisorFlag() {
    const auto cpuinfo = ReadFile("/proc/cpuinfo");
    if (!cpuinfo) return false;
    std::istringstream lines(*cpuinfo);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 5, "flags") != 0) continue;
        std::istringstream words(
            line.substr(line.find(':') == std::string::npos ? line.size() : line.find(':') + 1));
        std::string word;
        while (words >> word)
            if (word == "hypervisor") return true;
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

int V12nCapabilities() {
    if (const auto text = ReadFile("/etc/v12n/capabilities"))
        return static_cast<int>(std::strtol(text->c_str(), nullptr, 0));
    return HasHypervisorFlag() ? v12nCapSupported | v12nCapEnabled : 0;
}

int V12nDomainRoles() {
    const auto text = ReadFile("/etc/v12n/roles");
    if (!text) return 0;
    char* end = nullptr;
    const long roles = std::strtol(text->c_str(), &end, 0);
    if (roles == -1) {
        const long error = std::strtol(end, nullptr, 10);
        errno = error > 0 ? static_cast<int>(error) : EIO;
        return -1;
    }
    return static_cast<int>(roles);
}

long V12nChassisSerial(char* buffer, std::size_t size) {
    const auto text = ReadFile("/sys/class/dmi/id/chassis_serial");
    if (!text) return -1;
    const std::string serial = WithoutLineEnd(*text);
    if (size > 0) {
        const std::size_t copied = serial.size() < size ? serial.size() : size - 1;
        std::memcpy(buffer, serial.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<long>(serial.size() + 1);
}

int V12nDomainUuid(std::uint8_t (&id)[16]) {
    const auto text = ReadFile("/sys/class/dmi/id/product_uuid");
    if (!text) return -1;
    const std::string uuid = WithoutLineEnd(*text);
    std::size_t byte = 0;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        if (uuid[i] == '-' && (i == 8 || i == 13 || i == 18 || i == 23)) continue;
        const int high = HexDigit(uuid[i]);
        const int low = i + 1 < uuid.size() ? HexDigit(uuid[i + 1]) : -1;
        if (high < 0 || low < 0 || byte == 16) {
            errno = EINVAL;
            return -1;
        }
        id[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        ++i;
    }
    if (byte != 16 || uuid.size() != 36) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

} // namespace UnixPlatform
