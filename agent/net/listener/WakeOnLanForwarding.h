// Wake-on-LAN forwarding: a relay asks the agents of a subnet (by a "ZEL12" request listing up to
// twenty MAC addresses) to broadcast magic packets there. Each forwarding agent enters the
// addresses in its table, broadcasts "ZELWol" magic packets for them at a limited rate, and
// watches the other forwarders' broadcasts so that each address is woken about once. Everything
// here runs on the user-interface manager's thread and takes no locks.
#pragma once

#include "agent/net/WakeOnLANAdapterInfo.h"
#include "agent/settings/encodings/IOManLog.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/net/IPSubnetUnified.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The settings the control manager builds for forwarding and posts with the listen configuration.
struct ClientWOLForwardingParameters {
    bool enabled = false;
    bool debugLogging = false;
    IPAddressUnified ownAddress;
    IPAddressUnified subnetAddress;
    IPAddressUnified subnetMask;
    // The first 8 bytes of the subnet password setting, zero-padded. It goes on the wire as it
    // stands: the sleeping card compares it with its own.
    std::array<std::uint8_t, 8> password{};
    std::uint32_t packetsPerSecond = 10;
};

// One table entry: the address in the low 48 bits, first byte most significant.
struct MACWOLItem {
    std::uint64_t macAddress = 0;
    std::uint8_t pending = 0;
    std::uint8_t sent = 0;
};

// One magic packet to broadcast.
struct BroadcastCommand {
    std::uint64_t macAddress = 0;
    IPAddressUnified destination;
    std::array<std::uint8_t, 8> password{};
};

// A failed broadcast: the message and the socket's error code.
class BroadcastWOLError : public DebuggableException {
public:
    BroadcastWOLError(std::string message, std::int64_t code)
        : message_(std::move(message)), code_(code) {}
    const std::string& Message() const { return message_; }
    std::int64_t Code() const { return code_; }

private:
    std::string message_;
    std::int64_t code_;
};

// The debug lines of forwarding: "UDPMessage <local time>: <text>", written only while the debug
// flag is set and a manager is known, always as debug lines.
class WOLActivityLogger {
public:
    void Configure(bool debug, IOManLog* ioMan) {
        debug_ = debug;
        ioMan_ = ioMan;
    }
    bool Debug() const { return debug_; }

    virtual void Log(const Instant& now, ConstData text);
    // The text, a blank, the MAC address, ", pending" and ", sent" as they apply, and ".".
    virtual void Log(const Instant& now, ConstData text, const MACWOLItem& entry);

private:
    bool debug_ = false;
    IOManLog* ioMan_ = nullptr;
};

// Paces the broadcasts: at most `rate` packets in a budget that falls by `drain` every tick of
// 1/rate seconds; the other forwarders' packets count against it too.
class RateLimiter {
public:
    // Rate 1 to 100 (0 gives 1, above 100 gives 100); drain rate/10, at least 1; clears the
    // count and the delay.
    void Set(std::uint32_t packetsPerSecond, Instant now = Instant::Now());
    // False while a lower-addressed forwarder asked us to hold back, for up to one minute after
    // the last activity.
    bool Sending(const Instant& now);

    std::uint32_t count = 0;
    std::uint32_t drain = 1;
    std::uint32_t rate = 0;
    TimeInterval tickInterval = TimeInterval::Second();
    Instant lastActivity;
    bool delay = false;
};

class WOLActivity {
public:
    static constexpr std::uint32_t maxCapacity = 1023;
    static constexpr std::uint32_t requestSlots = 20;

    // Keeps the table when nothing changed; otherwise starts a new, empty one sized by the mask.
    void Initialize(const ClientWOLForwardingParameters& parameters, bool currentDebug,
                    Instant now = Instant::Now());
    // Frees the table: forwarding is off.
    void Disable();
    bool IsForwarding() const { return table_ != nullptr; }

    // A request for up to `count` addresses of `slots` slots (6 bytes each at `macs`); ignored
    // unless the slot count is 20, the count at most 20 and the subnet ours.
    void ProcessWolfPacket(const Instant& now, std::uint32_t slots, const IPSubnetUnified& subnet,
                           std::uint32_t count, const std::uint8_t* macs,
                           WOLActivityLogger& logger);
    // Another forwarder's broadcast; `macs` points at the first of the MAC copies.
    void ProcessMagicPacket(const Instant& now, const IPAddressUnified& sender,
                            const std::uint8_t* macs, WOLActivityLogger& logger);
    // Fills `out` with the next packet to send and returns true, or returns false.
    bool MoreWork(const Instant& now, WOLActivityLogger& logger, BroadcastCommand& out);
    // Empties a non-empty table after `quiet` without activity; true when it did.
    bool CleanupIfQuiet(const Instant& now, const TimeInterval& quiet);
    // Starts a new tick when more than one tick interval passed since the last: the budget
    // drains and the send cursor goes back to the start. False when the tick has not come.
    bool Tick(const Instant& now);

    RateLimiter& Limiter() { return limiter_; }
    std::uint32_t Capacity() const { return capacity_; }
    std::uint32_t EntryCount() const { return entryCount_; }
    std::uint32_t PendingCount() const { return pendingCount_; }
    const MACWOLItem* Entry(std::uint64_t macAddress) const;
    const IPAddressUnified& BroadcastAddress() const { return broadcastAddress_; }

private:
    MACWOLItem* Find(std::uint64_t macAddress);
    // Appends a new entry when there is room; null when the table is full.
    MACWOLItem* Append(std::uint64_t macAddress, bool pending);

    IPAddressUnified subnetMask_;
    IPAddressUnified ownAddress_;
    IPAddressUnified subnetAddress_;
    IPAddressUnified broadcastAddress_;
    std::array<std::uint8_t, 8> password_{};
    bool debug_ = false;
    std::uint32_t pendingCount_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint32_t entryCount_ = 0;
    std::unique_ptr<MACWOLItem[]> table_;
    RateLimiter limiter_;
    std::uint32_t sendCursor_ = 0;
    std::optional<Instant> lastTick_;
};

// The six address bytes at `bytes`, first byte most significant.
std::uint64_t MACAddressFromBytes(const std::uint8_t* bytes);
// The datagram of one magic packet: "ZELWol", six 0xFF bytes, the address sixteen times, the
// password when its first byte is not 0, "DONE": 112 or 120 bytes.
std::vector<std::uint8_t> MakeWOLPayload(const BroadcastCommand& packet);
// Broadcasts one magic packet to the packet's address and `port`; throws BroadcastWOLError.
void BroadcastWOLMessage(std::uint16_t port, const BroadcastCommand& packet);

// Reads the address in the family `subnet` already holds (4 bytes for IPv4, 16 for IPv6) and
// one byte of prefix length; the subnet constructor's errors pass through, and too few bytes
// throw NotAnIPSubnet. Returns the unread rest.
ConstData operator>>(const ConstData& in, IPSubnetUnified& subnet);
