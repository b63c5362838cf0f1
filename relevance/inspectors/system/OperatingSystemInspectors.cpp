// The relevance "operating system": its names, version numbers, family flags, byte order, boot
// time and uptime, and the world's host and domain names.
#include "foundation/io/system/BootTime.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "platform/system/UnixSystemNames.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/inspectors/system/OSIsLittleEndian.h"
#include "relevance/inspectors/system/OperatingSystem.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/TimeIntervalValue.h"
#include "relevance/types/version/InspectorVersion.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

struct OSVersionNumbers {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
};

std::uint32_t OSVersionPiece(std::string_view piece) {
    return ReadAsciiDecimalNumeral32WithDefault(ConstData(piece), 0);
}

// Major, minor and build from the release text: "5.11" is 5, 11, 0; "11a.2" is 0, 2, 0.
OSVersionNumbers MakeVersions(std::string_view version) {
    OSVersionNumbers numbers;
    const std::size_t digit = version.find_first_of("0123456789");
    if (digit == std::string_view::npos) return numbers;
    const std::string_view text = version.substr(digit);
    const std::size_t first = text.find('.');
    if (first == std::string_view::npos) {
        numbers.major = OSVersionPiece(text);
        return numbers;
    }
    numbers.major = OSVersionPiece(text.substr(0, first));
    const std::size_t second = text.find('.', first + 1);
    if (second == std::string_view::npos) {
        numbers.minor = OSVersionPiece(text.substr(first + 1));
        return numbers;
    }
    numbers.minor = OSVersionPiece(text.substr(first + 1, second - first - 1));
    const std::size_t third = text.find('.', second + 1);
    numbers.build = OSVersionPiece(third == std::string_view::npos
                                       ? text.substr(second + 1)
                                       : text.substr(second + 1, third - second - 1));
    return numbers;
}

inspector_string RequiredField(const std::string& field) {
    if (field.empty()) throw NoSuchObject();
    return UTF8String(field);
}

inspector_string Name_of(Of, const operating_system& os) {
    return UTF8String(os.name);
}
inspector_string Release_of(Of, const operating_system& os) {
    return UTF8String(os.release);
}
inspector_string Build_of(Of, const operating_system& os) {
    return RequiredField(os.build);
}
inspector_string Arch_of(Of, const operating_system& os) {
    return RequiredField(os.architecture);
}
inspector_string Machine_of(Of, const operating_system& os) {
    return RequiredField(os.machine);
}
inspector_string Codename_of(Of, const operating_system& os) {
    return RequiredField(os.codename);
}
inspector_string DisplayName_of(Of, const operating_system& os) {
    return UTF8String(os.displayName.empty() ? os.name : os.displayName);
}
inspector_version Versionname_of(Of, const operating_system& os) {
    return version_of(RequiredField(os.version));
}
integer Major_version_of(Of, const operating_system& os) {
    return integer(static_cast<std::int64_t>(MakeVersions(os.version).major));
}
integer Minor_version_of(Of, const operating_system& os) {
    return integer(static_cast<std::int64_t>(MakeVersions(os.version).minor));
}
integer Build_number_of(Of, const operating_system& os) {
    return integer(static_cast<std::int64_t>(MakeVersions(os.version).build));
}
integer Build_number_high_of(Of, const operating_system& os) {
    return integer(static_cast<std::int64_t>(MakeVersions(os.version).build >> 16));
}
integer Build_number_low_of(Of, const operating_system& os) {
    return integer(static_cast<std::int64_t>(MakeVersions(os.version).build & 0xFFFFu));
}
boolean False_of(Of, const operating_system&) {
    return boolean(false);
}
boolean Unix_of(Of, const operating_system&) {
    return boolean(true);
}
boolean LittleEndian_of(Of, const operating_system&) {
    return boolean(OSIsLittleEndian());
}
boolean BigEndian_of(Of, const operating_system&) {
    return boolean(!OSIsLittleEndian());
}

// Seconds stay 64-bit; no boot record at all is no boot time rather than 1 January 1970.
moment Boot_moment() {
    const std::int64_t seconds = BootSecondsSince1970();
    if (seconds == 0) throw NoSuchObject();
    return january_1_1970 + second_of() * integer(seconds);
}
moment Boot_Time_of(Of, const operating_system&) {
    return Boot_moment();
}
time_interval Up_Time_of(Of, const operating_system&) {
    const moment boot = Boot_moment();
    return moment_now() - boot;
}

inspector_string AsString(const operating_system& os) {
    return UTF8String(os.release.empty() ? os.name : os.name + " (" + os.release + ")");
}

inspector_string HostName_of_world() {
    char host[1024] = {};
    if (::gethostname(host, 1023) != 0) throw NoSuchObject();
    return UTF8String(std::string(host, ::strnlen(host, sizeof host)));
}
inspector_string DomainName_of_world() {
    char domain[1024] = {};
    if (UnixPlatform::SystemInfo(UnixPlatform::systemInfoRpcDomain, domain, 1023) == -1)
        throw NoSuchObject();
    return AsInspectorString(
        EncodingCast<UStringRef<Local8Bit>>(std::string(domain, ::strnlen(domain, sizeof domain))));
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<operating_system, FingerprintingChoice::notFingerprinted> osType;
const Prop osOfWorld("operating system", "operating systems", &Os_of_world,
                     &OSDependencyNodeFunction);
const Cast<operating_system, inspector_string> asString("string", &AsString, pure);
const Prop name("name", "names", &Name_of, pure);
const Prop release("release", "releases", &Release_of, pure);
const Prop windows("windows", "windowses", &False_of, pure);
const Prop unix("unix", "unixes", &Unix_of, pure);
const Prop mac("mac", "macs", &False_of, pure);
const Prop android("android", "androids", &False_of, pure);
const Prop embedded("embedded", "embeddeds", &False_of, pure);
const Prop majorVersion("major version", "major versions", &Major_version_of, pure);
const Prop updateLevel("update level", "update levels", &Minor_version_of, pure);
const Prop minorVersion("minor version", "minor versions", &Minor_version_of, pure);
const Prop buildNumber("build number", "build numbers", &Build_number_of, pure);
const Prop buildNumberHigh("build number high", "build number highs", &Build_number_high_of, pure);
const Prop buildNumberLow("build number low", "build number lows", &Build_number_low_of, pure);
const Prop build("build", "builds", &Build_of, pure);
const Prop architecture("architecture", "architectures", &Arch_of, pure);
const Prop machine("machine", "machines", &Machine_of, pure);
const Prop codename("codename", "codenames", &Codename_of, pure);
const Prop productInfo("product info string", "product info strings", &Codename_of, pure);
const Prop displayName("display name", "display names", &DisplayName_of, pure);
const Prop version("version", "versions", &Versionname_of, pure);
const Prop bootTime("boot time", "boot times", &Boot_Time_of);
const Prop upTime("uptime", "uptimes", &Up_Time_of);
const Prop hostname("hostname", "hostnames", &HostName_of_world, pure);
const Prop computerName("computer name", "computer names", &HostName_of_world,
                        &ComputerNameDependencyNodeFunction);
const Prop domainname("domainname", "domainnames", &DomainName_of_world, pure);
const Prop hostName("host name", "host names", &HostName_of_world, pure);
const Prop domainName("domain name", "domain names", &DomainName_of_world, pure);
const Prop littleEndian("little endian", "little endians", &LittleEndian_of, pure);
const Prop bigEndian("big endian", "big endians", &BigEndian_of, pure);

} // namespace
