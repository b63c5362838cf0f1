// Wake-on-LAN forwarding: the table of addresses to wake, its pacing and the magic-packet sender.
#include "agent/net/listener/WakeOnLanForwarding.h"

#include "agent/net/sockets/SocketBuilder.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/io/net/SocketIPAddressNode.h"
#include "foundation/text/timetext/TimeToText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr TimeInterval wolInactivityTime = TimeInterval::Minute();

} // namespace

void WOLActivityLogger::Log(const Instant& now, ConstData text) {
    if (!debug_ || ioMan_ == nullptr) return;
    std::string line = "UDPMessage ";
    const auto time = TimeToText(now, TimeZone::Local());
    AppendBytes(line, time.Bytes());
    line += ": ";
    AppendBytes(line, text);
    ioMan_->ITListenerLog(EncodingCast<UStringRef<UTF8>>(line), true);
}

void WOLActivityLogger::Log(const Instant& now, ConstData text, const MACWOLItem& entry) {
    std::string line;
    AppendBytes(line, text);
    line += ' ';
    const auto mac = MACAddressToText(MACAddress{entry.macAddress});
    AppendBytes(line, mac.Bytes());
    if (entry.pending != 0) line += ", pending";
    if (entry.sent != 0) line += ", sent";
    line += '.';
    Log(now, ConstData(std::string_view(line)));
}

void RateLimiter::Set(std::uint32_t packetsPerSecond, Instant now) {
    rate = std::clamp<std::uint32_t>(packetsPerSecond, 1, 100);
    drain = std::max<std::uint32_t>(rate * 100 / 1000, 1);
    tickInterval = TimeInterval(1000000 / rate);
    lastActivity = now;
    delay = false;
    count = 0;
}

bool RateLimiter::Sending(const Instant& now) {
    if (!delay) return true;
    if (now - lastActivity < wolInactivityTime) return false;
    delay = false;
    return true;
}

void WOLActivity::Initialize(const ClientWOLForwardingParameters& parameters, bool currentDebug,
                             Instant now) {
    const bool unchanged =
        parameters.packetsPerSecond == limiter_.rate && parameters.ownAddress == ownAddress_ &&
        parameters.subnetAddress == subnetAddress_ && parameters.subnetMask == subnetMask_ &&
        parameters.password == password_ && parameters.enabled && table_ != nullptr &&
        parameters.debugLogging == currentDebug;
    if (unchanged) return;
    limiter_.Set(parameters.packetsPerSecond, now);
    ownAddress_ = parameters.ownAddress;
    password_ = parameters.password;
    subnetAddress_ = parameters.subnetAddress;
    subnetMask_ = parameters.subnetMask;
    broadcastAddress_ = subnetAddress_.createBroadcastAddress(subnetMask_, 0, 0);
    capacity_ = std::min(subnetMask_.BroadcastAddressCountOfThisMask(), maxCapacity);
    table_ = std::make_unique<MACWOLItem[]>(capacity_);
    entryCount_ = 0;
    pendingCount_ = 0;
    sendCursor_ = 0;
}

void WOLActivity::Disable() {
    table_.reset();
    entryCount_ = 0;
    pendingCount_ = 0;
    capacity_ = 0;
}

MACWOLItem* WOLActivity::Find(std::uint64_t macAddress) {
    if (table_ == nullptr) return nullptr;
    MACWOLItem* end = table_.get() + entryCount_;
    MACWOLItem* found = std::find_if(table_.get(), end, [macAddress](const MACWOLItem& item) {
        return item.macAddress == macAddress;
    });
    return found == end ? nullptr : found;
}

const MACWOLItem* WOLActivity::Entry(std::uint64_t macAddress) const {
    return const_cast<WOLActivity*>(this)->Find(macAddress);
}

MACWOLItem* WOLActivity::Append(std::uint64_t macAddress, bool pending) {
    if (table_ == nullptr || entryCount_ >= capacity_) return nullptr;
    MACWOLItem& item = table_[entryCount_++];
    item = MACWOLItem{macAddress, static_cast<std::uint8_t>(pending ? 1 : 0), 0};
    if (pending) ++pendingCount_;
    return &item;
}

void WOLActivity::ProcessWolfPacket(const Instant& now, std::uint32_t slots,
                                    const IPSubnetUnified& subnet, std::uint32_t count,
                                    const std::uint8_t* macs, WOLActivityLogger& logger) {
    if (table_ == nullptr || slots != requestSlots || count > requestSlots) return;
    if (!(subnet.Mask() == subnetMask_) || !(subnet.Address() == subnetAddress_)) return;
    limiter_.lastActivity = now;
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::uint64_t mac = MACAddressFromBytes(macs + 6 * index);
        if (const MACWOLItem* known = Find(mac)) {
            logger.Log(now, ConstData("Recv wolf packet(already in table)"), *known);
        } else if (const MACWOLItem* added = Append(mac, true)) {
            logger.Log(now, ConstData("Recv wolf packet(add)"), *added);
        } else {
            logger.Log(now, ConstData("Recv wolf packet(ignore table full)."));
        }
    }
}

void WOLActivity::ProcessMagicPacket(const Instant& now, const IPAddressUnified& sender,
                                     const std::uint8_t* macs, WOLActivityLogger& logger) {
    if (table_ == nullptr) return;
    if (!(sender.maskThisAddress(subnetMask_, false) == subnetAddress_)) {
        logger.Log(now, ConstData("Recv magic packet(ignore subnet mismatch)."));
        return;
    }
    if (sender == ownAddress_) {
        logger.Log(now, ConstData("Recv magic packet(ignore self)."));
        return;
    }
    ++limiter_.count;
    limiter_.lastActivity = now;
    const std::uint64_t mac = MACAddressFromBytes(macs);
    MACWOLItem* entry = Find(mac);
    if (entry == nullptr) {
        if (const MACWOLItem* added = Append(mac, false)) {
            logger.Log(now, ConstData("Recv magic packet(add not pending)"), *added);
        } else {
            logger.Log(now, ConstData("Recv magic packet(ignore table full)."));
        }
        return;
    }
    if (entry->pending != 0) {
        entry->pending = 0;
        --pendingCount_;
        logger.Log(now, ConstData("Recv magic packet(became not pending)"), *entry);
    }
    if (entry->sent == 0) return;
    if (sender < ownAddress_) {
        limiter_.delay = true;
        logger.Log(now, ConstData("Recv magic packet(from lower IP so delay)"), *entry);
    } else {
        logger.Log(now, ConstData("Recv magic packet(from higher IP)"), *entry);
    }
}

bool WOLActivity::MoreWork(const Instant& now, WOLActivityLogger& logger, BroadcastCommand& out) {
    while (table_ != nullptr && sendCursor_ < entryCount_ && pendingCount_ != 0 &&
           limiter_.Sending(now) && limiter_.count < limiter_.rate) {
        MACWOLItem& entry = table_[sendCursor_];
        if (entry.pending == 0) {
            ++sendCursor_;
            continue;
        }
        entry.pending = 0;
        --pendingCount_;
        entry.sent = 1;
        ++limiter_.count;
        limiter_.lastActivity = now;
        logger.Log(now, ConstData("Send magic packet"), entry);
        out.macAddress = entry.macAddress;
        out.destination = broadcastAddress_;
        out.password = password_;
        return true;
    }
    return false;
}

bool WOLActivity::CleanupIfQuiet(const Instant& now, const TimeInterval& quiet) {
    if (entryCount_ == 0 || !(now - limiter_.lastActivity > quiet)) return false;
    entryCount_ = 0;
    pendingCount_ = 0;
    limiter_.delay = false;
    limiter_.lastActivity = now;
    limiter_.count = 0;
    return true;
}

bool WOLActivity::Tick(const Instant& now) {
    if (!lastTick_ || *lastTick_ > now) lastTick_ = now;
    if (!(now - *lastTick_ > limiter_.tickInterval)) return false;
    lastTick_ = now;
    limiter_.count -= std::min(limiter_.count, limiter_.drain);
    sendCursor_ = 0;
    return true;
}

std::uint64_t MACAddressFromBytes(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int index = 0; index < 6; ++index)
        value = (value << 8) | bytes[index];
    return value;
}

std::vector<std::uint8_t> MakeWOLPayload(const BroadcastCommand& packet) {
    std::vector<std::uint8_t> payload = {'Z', 'E', 'L', 'W', 'o', 'l'};
    payload.insert(payload.end(), 6, 0xFF);
    for (int copy = 0; copy < 16; ++copy) {
        for (int shift = 40; shift >= 0; shift -= 8) {
            payload.push_back(static_cast<std::uint8_t>(packet.macAddress >> shift));
        }
    }
    if (packet.password[0] != 0) {
        payload.insert(payload.end(), packet.password.begin(), packet.password.end());
    }
    payload.insert(payload.end(), {'D', 'O', 'N', 'E'});
    return payload;
}

void BroadcastWOLMessage(std::uint16_t port, const BroadcastCommand& packet) {
    const SocketIPAddressNode address(packet.destination, port, false);
    SocketBuilder builder;
    builder.Datagram().Timeout(TimeInterval(0)).UseCombinedStack(true).Create();
    if (packet.destination.isIPV6()) {
        builder.IPv6();
    } else {
        builder.IPv4();
    }
    const std::unique_ptr<SocketUnified> socket = builder.Finish();
    if (socket->Descriptor() == -1) {
        throw BroadcastWOLError("BroadcastWOLMessage: cannot create socket",
                                socket->LastErrorCode());
    }
    if (!socket->SetBroadcast(true)) {
        throw BroadcastWOLError("BroadcastWOLMessage: cannot set broadcast option", errno);
    }
    const std::vector<std::uint8_t> payload = MakeWOLPayload(packet);
    const int length = static_cast<int>(payload.size());
    if (socket->DoSendTo(reinterpret_cast<const char*>(payload.data()), length, 0, address) !=
        length) {
        throw BroadcastWOLError("BroadcastWOLMessage: cannot send message",
                                socket->LastErrorCode());
    }
}

ConstData operator>>(const ConstData& in, IPSubnetUnified& subnet) {
    const std::uint32_t addressLength = subnet.Address().isIPV6() ? 16 : 4;
    if (in.Size() < addressLength + 1) throw NotAnIPSubnet();
    IPAddressUnified address(subnet.Address().isIPV6(), true);
    ConstData(in.Start(), addressLength) >>
        IPAddressUnified::VariableSizedAddressOnlyStreamer(address);
    subnet = IPSubnetUnified(address, in.Start()[addressLength]);
    return ConstData(in.Start() + addressLength + 1, in.End());
}
