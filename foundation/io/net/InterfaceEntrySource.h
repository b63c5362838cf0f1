// InterfaceEntrySource: where everything that enumerates the computer's network interfaces reads
// them. A source lists the system's interface entries in the system's order (link-level entries,
// then one entry per address, each named by its label, such as eth0:1) and answers the three
// per-name requests that the entries do not carry: the interface flags, the MTU and the hardware
// address. The platform layer reads the real interfaces; tests hand in fixtures.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/net/UnifiedSockAddr.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One entry of the system's interface list.
struct InterfaceEntry {
    // The entry's name with its logical suffix (eth0:1); at most 15 bytes.
    std::string name;
    // AF_INET or AF_INET6 with `address` set; AF_PACKET for a link-level entry, whose hardware
    // address is `linkAddress`; any other value for an entry of another family.
    int family = 0;
    UnifiedSockAddr address{};
    std::vector<std::uint8_t> linkAddress;
    // What the system lists with the address; each absent when the system gives none.
    std::optional<UnifiedSockAddr> netmask;
    std::optional<UnifiedSockAddr> broadcast;
    std::optional<UnifiedSockAddr> peer;
};

// A request of a source failed; carries the system's error number (0 when there is none).
class InterfaceEntryError : public DebuggableException {
public:
    explicit InterfaceEntryError(int code) noexcept : code_(code) {}
    int Code() const noexcept { return code_; }

private:
    int code_;
};

class InterfaceEntrySource {
public:
    virtual ~InterfaceEntrySource() = default;

    // Every entry, in the system's order. Throws InterfaceEntryError.
    virtual std::vector<InterfaceEntry> Entries() = 0;
    // The interface flags of the entry named `name` (the system's 16 bits). Throws
    // InterfaceEntryError.
    virtual std::uint16_t Flags(const std::string& name) = 0;
    // The MTU of the entry named `name`. Throws InterfaceEntryError.
    virtual std::uint32_t MTU(const std::string& name) = 0;
    // The hardware address of the interface of the entry named `name`, as the system reports it
    // (six zero bytes for an interface without one). Throws InterfaceEntryError.
    virtual std::vector<std::uint8_t> HardwareAddress(const std::string& name) = 0;
    // The hardware address that address resolution holds for `address`. Throws
    // InterfaceEntryError, also when it holds none.
    virtual std::vector<std::uint8_t> ResolvedHardwareAddress(const UnifiedSockAddr& address) = 0;
};
