// The operating system's description and the two dependencies that fingerprint it.
#include "relevance/inspectors/system/OperatingSystem.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "platform/root/UnixPlatformRoot.h"
#include "platform/system/UnixSystemNames.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/time/DependencyNode.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

std::string FromNullable(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

std::string_view TrimOSReleaseWhiteSpace(std::string_view text) {
    const ByteSet& white = Ascii::WhiteSpace();
    while (!text.empty() && white.Contains(static_cast<std::uint8_t>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && white.Contains(static_cast<std::uint8_t>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The trimmed, non-empty pieces of `text` between the separators.
std::vector<std::string_view> OSReleasePieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = TrimOSReleaseWhiteSpace(text.substr(start, end - start));
        if (!piece.empty()) pieces.push_back(piece);
        start = end + 1;
    }
    return pieces;
}

constexpr std::size_t osReleaseLimit = 2047;

std::string ReadOSReleaseBytes() {
    const std::string path = UnixPlatform::PlatformPath("/etc/os-release");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string bytes(osReleaseLimit, '\0');
    std::size_t filled = 0;
    while (filled < osReleaseLimit) {
        const ssize_t got = ::read(fd, bytes.data() + filled, osReleaseLimit - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

std::string MachineArchitecture(const struct utsname& names) {
    char buffer[1024] = {};
    long got = UnixPlatform::SystemInfo(UnixPlatform::systemInfoArchitecture64, buffer, 1023);
    if (got == -1)
        got = UnixPlatform::SystemInfo(UnixPlatform::systemInfoArchitecture, buffer, 1023);
    if (got == -1) return names.machine;
    return buffer;
}

const DependencyNode& OSDependencyNode() {
    static const DependencyNode node("StableOSProperties", &FingerprintOS);
    return node;
}

const DependencyNode& ComputerNameDependencyNode() {
    static const DependencyNode node("StableComputerNameProperties", &FingerprintComputerName);
    return node;
}

// Registered during static initialisation, before any evaluation asks for them.
[[maybe_unused]] const bool operatingSystemNodes =
    (OSDependencyNode(), ComputerNameDependencyNode(), true);

void FeedText(Fingerprinter& fingerprinter, const std::string& text) {
    Fingerprint_Byte_Range(&fingerprinter, text.data(), text.data() + text.size());
}

} // namespace

operating_system::operating_system(const char* name, const char* release, const char* build,
                                   const char* version, const char* architecture,
                                   const char* machine, const char* codename,
                                   const char* displayName)
    : name(FromNullable(name)), release(FromNullable(release)), build(FromNullable(build)),
      version(FromNullable(version)), architecture(FromNullable(architecture)),
      machine(FromNullable(machine)), codename(FromNullable(codename)),
      displayName(FromNullable(displayName)) {}

operating_system Os_of_world() {
    struct utsname names {};
    if (UnixPlatform::SystemUname(&names) != 0)
        return operating_system(unknownOperatingSystemName, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, unknownOperatingSystemName);
    const std::string name = std::string(names.sysname) + " " + names.release;
    const std::string architecture = MachineArchitecture(names);
    std::string displayName;
    ParseOSReleaseFile(displayName);
    return operating_system(name.c_str(), names.version, names.version, names.release,
                            architecture.c_str(), names.machine, nullptr, displayName.c_str());
}

void ParseOSReleaseText(const std::string& text, std::string& prettyName) {
    for (const std::string_view line : OSReleasePieces(text, '\n')) {
        const std::vector<std::string_view> pieces = OSReleasePieces(line, '=');
        if (pieces.size() != 2) continue;
        std::string_view value = pieces[1];
        if (value.size() > 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (Ascii::EqualIgnoringCase(ConstData(pieces[0].data(), pieces[0].size()),
                                     ConstData("PRETTY_NAME")))
            prettyName.assign(value);
    }
}

void ParseOSReleaseFile(std::string& prettyName) {
    const std::string bytes = ReadOSReleaseBytes();
    if (bytes.empty()) return;
    ParseOSReleaseText(bytes, prettyName);
}

void FingerprintOS(Fingerprinter& fingerprinter) {
    static const operating_system kept = Os_of_world();
    for (const std::string* field : {&kept.name, &kept.release, &kept.build, &kept.version,
                                     &kept.architecture, &kept.machine, &kept.codename})
        FeedText(fingerprinter, *field);
}

void OSDependencyNodeFunction(Fingerprinter& fingerprinter) {
    OSDependencyNode().AddTo(fingerprinter);
}

void FingerprintComputerName(Fingerprinter& fingerprinter) {
    char host[1024] = {};
    if (::gethostname(host, 1023) != 0) return;
    Fingerprint_Byte_Range(&fingerprinter, host, host + ::strnlen(host, sizeof host));
}

void ComputerNameDependencyNodeFunction(Fingerprinter& fingerprinter) {
    ComputerNameDependencyNode().AddTo(fingerprinter);
}

inspector_string AsInspectorStringFromLocal(const std::string& text) {
    if (GetLocalEncodingName() == GetUTF8EncodingName())
        return string_of(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return AsInspectorString(EncodingCast<UStringRef<Local8Bit>>(text));
}
