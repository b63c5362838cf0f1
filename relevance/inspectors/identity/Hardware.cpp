// The hardware vocabulary over the virtualization library, with the host id as the serial
// number where the library has none.
#include "relevance/inspectors/identity/Hardware.h"

#include "foundation/io/system/LocalText.h"
#include "platform/hardware/UnixVirtualization.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/identity/Uuid.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/numeric/Hexadecimal.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

ConstData SparcVirtualizationError::Message() const {
    if (message.empty()) message = std::strerror(error);
    return ConstData(message.data(), message.size());
}

namespace {

constexpr std::size_t kSerialBuffer = 1024;

bool NotAvailable(int error) {
    return error == ENOTSUP || error == ENOENT;
}

} // namespace

hardware hardware_of_world() {
    return hardware();
}

namespace {

boolean hardware_is_virtual(Of, const hardware&) {
    const int caps = UnixPlatform::V12nCapabilities();
    if ((caps & UnixPlatform::v12nCapSupported) == 0 || (caps & UnixPlatform::v12nCapEnabled) == 0)
        return boolean(false);
    if ((caps & UnixPlatform::v12nCapLogicalDomains) == 0) throw NoSuchObject();
    errno = 0;
    const int roles = UnixPlatform::V12nDomainRoles();
    if (roles == -1) throw SparcVirtualizationError(errno);
    return boolean((roles & UnixPlatform::v12nRoleControl) == 0);
}

} // namespace

inspector_string hardware_serial(Of, const hardware&) {
    char buffer[kSerialBuffer];
    errno = 0;
    const long n = UnixPlatform::V12nChassisSerial(buffer, sizeof buffer);
    if (n == -1) {
        const int error = errno;
        if (!NotAvailable(error)) throw SparcVirtualizationError(error);
        const auto hostId = static_cast<std::uint32_t>(::gethostid());
        return AsHexadecimalString(integer(static_cast<std::int64_t>(hostId)));
    }
    // The answer stays within the buffer, whatever length the library reports.
    std::size_t length = n > 0 ? static_cast<std::size_t>(n) - 1 : 0;
    if (length > sizeof buffer - 1) length = sizeof buffer - 1;
    const CopiedUString<UTF8> text = LocalBytesAsUTF8(buffer, length);
    return UTF8String(std::string(reinterpret_cast<const char*>(text.Ref().begin()),
                                  reinterpret_cast<const char*>(text.Ref().end())));
}

namespace {

boolean hardware_is_proxied(Of, const hardware&) {
    return boolean(false);
}

} // namespace

uuid hardware_uuid(Of, const hardware&) {
    std::uint8_t id[16] = {};
    errno = 0;
    if (UnixPlatform::V12nDomainUuid(id) != 0) {
        const int error = errno;
        if (NotAvailable(error)) throw NoSuchObject();
        throw SparcVirtualizationError(error);
    }
    uuid result;
    result.time_low = static_cast<std::uint32_t>(id[0]) << 24 |
                      static_cast<std::uint32_t>(id[1]) << 16 |
                      static_cast<std::uint32_t>(id[2]) << 8 | id[3];
    result.time_mid = static_cast<std::uint16_t>(id[4] << 8 | id[5]);
    result.time_hi_and_version = static_cast<std::uint16_t>(id[6] << 8 | id[7]);
    std::memcpy(result.clock_seq_and_node, id + 8, 8);
    return result;
}

namespace {

const Type<hardware, FingerprintingChoice::notFingerprinted> hardwareType;
const Prop hardwareOfWorld("hardware", "hardwares", &hardware_of_world);
const Prop isVirtual("virtual", "virtuals", &hardware_is_virtual);
const Prop serial("serial", "serials", &hardware_serial);
const Prop proxied("proxied", "proxieds", &hardware_is_proxied);
const Prop uuidOfHardware("uuid", "uuids", &hardware_uuid);

} // namespace
