#include "agent/net/relayselect/HostSelector.h"

#include "agent/net/icmp/IP4Packet.h"
#include "agent/net/relayio/SocketErrors.h"
#include "foundation/core/time/Instant.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t ip6HeaderLength = 40;
constexpr std::uint32_t icmpHeaderLength = 4;
constexpr std::uint32_t identifierLength = 2;
constexpr std::uint32_t sequenceLength = 2;
constexpr std::uint32_t ip6AddressLength = 16;
// The quote of one of our IPv6 echo requests, and the error body that holds it behind the 4
// bytes every ICMPv6 error message starts its body with.
constexpr std::uint32_t quotedIP6EchoLength =
    ip6HeaderLength + icmpHeaderLength + identifierLength + sequenceLength + ip6AddressLength;
constexpr std::uint32_t ip6ErrorBodyLength = icmpHeaderLength + quotedIP6EchoLength;
constexpr std::uint8_t unknownDistance = 255;
constexpr std::uint32_t receiveRoom = 1000;

unsigned int gSeed = 1;

std::uint32_t AddWeight(std::uint32_t sum, const HostSelectorEntry& entry) {
    return sum + entry.weight;
}

bool LessPriority(const HostSelectorEntry& a, const HostSelectorEntry& b) {
    return a.priority < b.priority;
}

bool LessMaximumDistance(const HostSelectorEntry& a, const HostSelectorEntry& b) {
    return a.distanceHigh < b.distanceHigh;
}

// Same family and the same 16 address bytes; the zone is not compared.
bool SameAddressBytes(const IPAddressUnified& a, const IPAddressUnified& b) {
    return a.Family() == b.Family() && a.AddressBytes().Size() == b.AddressBytes().Size() &&
           std::memcmp(a.AddressBytes().Start(), b.AddressBytes().Start(),
                       IPAddressUnified::addressSize) == 0;
}

TimeInterval MonotonicNow() {
    return TimeInterval(std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
}

IPAddressUnified AddressFromBytes(ConstData bytes) {
    if (bytes.Size() == 4)
        return IPAddressUnified(bytes.begin()[0], bytes.begin()[1], bytes.begin()[2],
                                bytes.begin()[3]);
    local_in_addr6 raw{};
    std::memcpy(raw.bytes, bytes.Start(), std::min<std::uint32_t>(bytes.Size(), 16));
    return IPAddressUnified(raw, ConstData());
}

} // namespace

void SetHostSelectorSeed(std::uint32_t seed) {
    gSeed = seed;
}

std::uint32_t RandomNumber(std::uint32_t n) {
    const int r = rand_r(&gSeed) & 0x7FFF;
    return static_cast<std::uint32_t>(r / 32768.0 * n);
}

void UseForEntropy(TimeInterval t) {
    gSeed = static_cast<unsigned int>(static_cast<std::uint32_t>(rand_r(&gSeed)) +
                                      static_cast<std::uint64_t>(t.Microseconds()));
}

void ShuffleByWeight(std::vector<HostSelectorEntry>::iterator first,
                     std::vector<HostSelectorEntry>::iterator last,
                     const HostSelectorEntry& lastSelected) {
    const auto n = static_cast<std::uint32_t>(last - first);
    std::uint32_t w = 0;
    for (auto at = first; at != last; ++at)
        w = AddWeight(w, *at);
    for (auto at = first; at != last; ++at) {
        at->competitionSize = n;
        at->competitionWeight = w;
    }
    auto free = first;
    if (lastSelected.competitionSize == n && lastSelected.competitionWeight == w) {
        for (auto at = first; at != last; ++at) {
            if (at->address == lastSelected.address && at->port == lastSelected.port) {
                std::iter_swap(free, at);
                w -= free->weight;
                ++free;
            }
        }
    }
    while (w != 0) {
        std::uint32_t c = RandomNumber(w);
        auto at = free;
        while (at != last && c >= at->weight) {
            c -= at->weight;
            ++at;
        }
        if (at == last) break; // unreachable while w is the sum of the free weights
        std::iter_swap(free, at);
        w -= free->weight;
        ++free;
    }
    for (; free != last; ++free) {
        const auto k = static_cast<std::uint32_t>(last - free);
        std::iter_swap(free, free + RandomNumber(k));
    }
}

std::uint8_t NextPingTTL(std::uint8_t ttl, std::uint8_t lastDistance, std::uint8_t maximumTTL) {
    const unsigned t = ttl;
    const unsigned limit = t + t / 10 + 1;
    const unsigned p = lastDistance;
    const unsigned m = maximumTTL;
    if (t < p && p < limit) return static_cast<std::uint8_t>(p);
    if (t < p + 1 && p + 1 < limit) return static_cast<std::uint8_t>(p + 1);
    if (m >= 1 && t < m - 1 && m - 1 < limit) return static_cast<std::uint8_t>(m - 1);
    return static_cast<std::uint8_t>(std::min(limit, m));
}

std::uint8_t DistanceFromTTLs(std::uint8_t sent, std::uint8_t reply) {
    if (sent + reply < 30 && reply < sent && (sent - reply) % 2 == 0)
        return static_cast<std::uint8_t>((sent - reply) / 2 - 1);
    return static_cast<std::uint8_t>(sent - 1);
}

std::uint32_t PingTryCount(std::uint8_t ttl, const HostSelectorEntry& lastSelected,
                           bool minimalRepetition) {
    const unsigned p = lastSelected.distanceHigh;
    if (minimalRepetition) return ttl == p + 1 ? 2 : 1;
    if (ttl == p + 1) return 4;
    if (ttl <= 3) return 3;
    if (ttl <= 7) return 2;
    return 1;
}

HostSelectorEntry DefaultHostSelectorEntry() {
    HostSelectorEntry entry;
    entry.address = IPAddressUnified(false, true);
    return entry;
}

HostSelector::HostSelector(std::vector<HostSelectorEntry> candidates, unsigned char maximumTTL,
                           TimeInterval pingDelay, const HostSelectorEntry& lastSelected,
                           bool minimalRepetition, TimeInterval maximumPingResponse)
    : HostSelector(std::move(candidates), maximumTTL, pingDelay, lastSelected, minimalRepetition,
                   maximumPingResponse, nullptr, nullptr, nullptr) {}

HostSelector::HostSelector(std::vector<HostSelectorEntry> candidates, unsigned char maximumTTL,
                           TimeInterval pingDelay, const HostSelectorEntry& lastSelected,
                           bool minimalRepetition, TimeInterval maximumPingResponse,
                           ICMPTransport* transport, CpuBudget* budget,
                           HostSelectorLog::Writer writer)
    : transport_(transport ? *transport : unixTransport_), budget_(budget ? *budget : noBudget_),
      pingDelay_(pingDelay), maximumPingResponse_(maximumPingResponse), maximumTTL_(maximumTTL),
      minimalRepetition_(minimalRepetition), identifier_(UnixPlatform::ICMPProcessIdentifier()),
      candidates_(std::move(candidates)), lastSelected_(lastSelected), log_(std::move(writer)) {
    std::sort(candidates_.begin(), candidates_.end(), LessPriority);
    next_ = priorityGroupEnd_ = distanceGroupEnd_ = candidates_.begin();
}

HostSelector::~HostSelector() {
    CloseSockets();
}

void HostSelector::SetupListeningSockets(ResolveHostAddressesOrderingMode mode) {
    orderings_ = IPFamilyOrderings();
    orderings_.determineIPFamilyOrderings(mode);
    OpenSockets();
}

void HostSelector::CloseSockets() {
    for (const Socket& socket : sockets_)
        transport_.Close(socket.descriptor);
    sockets_.clear();
}

void HostSelector::OpenSockets() {
    CloseSockets();
    int lastError = -1;
    for (std::uint32_t i = 0; i < orderings_.Count(); ++i) {
        const int family = orderings_.Family(i);
        int error = -1;
        const int descriptor = transport_.Open(family, error);
        if (descriptor == -1) {
            log_ << "SetupListeningSockets: can't create socket for family " << family
                 << ", error number = " << error;
            log_.End();
            lastError = error;
            continue;
        }
        sockets_.push_back(Socket{family, descriptor});
    }
    if (sockets_.empty()) throw SocketError(lastError);
}

void HostSelector::ReCreateListeningSockets() {
    log_ << "Re-creating sockets";
    log_.End();
    OpenSockets();
}

int HostSelector::IndexToSocketForFamily(int family) const {
    for (std::size_t i = 0; i < sockets_.size(); ++i)
        if (sockets_[i].family == family) return static_cast<int>(i);
    return -1;
}

void HostSelector::SetAllReceiveTimeouts(TimeInterval timeout) {
    receiveTimeout_ = timeout;
    for (const Socket& socket : sockets_)
        transport_.SetReceiveTimeout(socket.descriptor, timeout);
}

void HostSelector::MakePriorityGroup() {
    if (next_ != priorityGroupEnd_) return;
    if (next_ == candidates_.end()) throw NoMoreHosts();
    const std::uint16_t priority = next_->priority;
    priorityGroupEnd_ = std::find_if(next_ + 1, candidates_.end(),
                                     [&](const auto& e) { return e.priority > priority; });
    ShuffleByWeight(next_, priorityGroupEnd_, lastSelected_);
    currentTTL_ = 1;
}

void HostSelector::MakeDistanceGroup() {
    if (next_ != distanceGroupEnd_) return;
    budget_.Balance();
    MakePriorityGroup();
    while (currentTTL_ < maximumTTL_) {
        InvestigateThisDistance();
        std::stable_sort(next_, priorityGroupEnd_, LessMaximumDistance);
        if (next_->distanceHigh < unknownDistance) break;
        ReCreateListeningSockets();
        budget_.Balance();
        currentTTL_ = NextPingTTL(currentTTL_, lastSelected_.distanceHigh, maximumTTL_);
    }
    const std::uint8_t distance = next_->distanceHigh;
    distanceGroupEnd_ = std::find_if(next_ + 1, priorityGroupEnd_,
                                     [&](const auto& e) { return e.distanceHigh > distance; });
}

void HostSelector::InvestigateThisDistance() {
    log_ << "Setting TTL to " << unsigned{currentTTL_};
    log_.End();
    for (const Socket& socket : sockets_)
        transport_.SetOutgoingTimeToLive(socket.descriptor, socket.family == AF_INET6, currentTTL_);
    log_ << "Sending pings";
    log_.End();
    const std::uint32_t sweeps = PingTryCount(currentTTL_, lastSelected_, minimalRepetition_);
    std::uint32_t answers = 0;
    for (std::uint32_t sweep = 0; sweep < sweeps; ++sweep) {
        std::uint32_t outstanding = SendPingsToThisDistance();
        if (outstanding == 0) continue;
        SetAllReceiveTimeouts(maximumPingResponse_);
        const TimeInterval deadline = MonotonicNow() + maximumPingResponse_;
        for (;;) {
            const AnswerCount answer = ReceiveOneAnswer();
            if (answer.timedOut) break;
            ++answers;
            outstanding -= std::min(outstanding, answer.answered);
            const TimeInterval now = MonotonicNow();
            UseForEntropy(deadline - now);
            if (answers % 16 == 0) budget_.Balance();
            if (outstanding == 0 || now >= deadline) break;
        }
    }
}

std::uint32_t HostSelector::SendPingsToThisDistance() {
    std::uint32_t outstanding = 0;
    std::int64_t debt = 0;
    std::int64_t lastWait = -1;
    std::uint32_t looked = 0;
    for (auto at = next_; at != priorityGroupEnd_; ++at) {
        if (++looked % 16 == 0) budget_.Balance();
        IPAddressUnified address = at->address;
        address.unmapToIPV4();
        const int family = address.isIPV6() ? AF_INET6 : AF_INET;
        if (IndexToSocketForFamily(family) < 0) continue;
        if (!(at->distanceLow < currentTTL_ && currentTTL_ <= at->distanceHigh &&
              currentTTL_ <= at->probeLimit))
            continue;
        const std::int64_t wait = debt / 1000;
        if (wait > 0) {
            if (wait != lastWait) {
                SetAllReceiveTimeouts(TimeInterval(wait * 1000));
                lastWait = wait;
            }
            const TimeInterval until = MonotonicNow() + TimeInterval(wait * 1000);
            while (outstanding > 0) {
                const AnswerCount answer = ReceiveOneAnswer();
                if (answer.timedOut) break;
                outstanding -= std::min(outstanding, answer.answered);
                if (answer.echo != 0) return outstanding;
                if (MonotonicNow() >= until) break;
            }
            debt -= wait * 1000;
        }
        try {
            SendPing(address);
            ++outstanding;
        } catch (const SocketBusyError&) {
            log_ << "SocketBusyError, not pinging " << address;
            log_.End();
        } catch (const SocketAddrInUse&) {
            log_ << "SocketAddrInUse, not pinging " << address;
            log_.End();
        } catch (const SocketFileLimit&) {
            log_ << "SocketFileLimit, not pinging " << address;
            log_.End();
        } catch (const SocketError& e) {
            log_ << "SocketError, not pinging " << address << " error = " << e.ErrorNumber();
            log_.End();
        }
        debt += pingDelay_.Microseconds();
    }
    return outstanding;
}

void HostSelector::SendPing(IPAddressUnified address) {
    address.unmapToIPV4();
    const bool ipv6 = address.isIPV6();
    const int index = IndexToSocketForFamily(ipv6 ? AF_INET6 : AF_INET);
    if (index < 0 || sockets_[index].descriptor == -1) {
        log_ << "Not pinging " << address << " at TTL " << unsigned{currentTTL_};
        log_.End();
        return;
    }
    const int descriptor = sockets_[index].descriptor;
    std::array<std::uint8_t, 4 + 16> body{};
    const Data afterBody = Data(body.data(), body.size())
                           << ICMPEcho{identifier_, static_cast<std::uint16_t>(currentTTL_ * 256),
                                       address.FamilyBytes()};
    std::array<std::uint8_t, 4 + 4 + 16> message{};
    const Data afterMessage =
        Data(message.data(), message.size())
        << ICMPMessage(ipv6 ? ICMPMessage::echoRequestV6 : ICMPMessage::echoRequest, 0,
                       ConstData(body.data(), afterBody.begin()));
    Data bytes(message.data(), afterMessage.begin());
    if (ipv6) transport_.InsertIPV6Checksum(descriptor, address, bytes);
    transport_.Send(descriptor, address, bytes, currentTTL_);
    log_ << "Pinging " << address << " at TTL " << unsigned{currentTTL_};
    log_.End();
}

HostSelector::AnswerCount HostSelector::ReceiveOneAnswer() {
    std::array<std::uint8_t, receiveRoom> room{};
    Buffer buffer(Data(room.data(), room.size()));
    UnifiedSockAddr sender{};
    std::vector<int> descriptors;
    for (const Socket& socket : sockets_)
        descriptors.push_back(socket.descriptor);
    transport_.GetUsAnAnswer(descriptors, buffer, receiveTimeout_, sender);
    if (buffer.Cursor() == room.data()) {
        AnswerCount none;
        none.timedOut = true;
        return none;
    }
    return ProcessIncomingPacket(ConstData(room.data(), buffer.Cursor()), sender);
}

HostSelector::AnswerCount HostSelector::ProcessIncomingPacket(ConstData bytes,
                                                              const UnifiedSockAddr& sender) {
    try {
        IPAddressUnified from(sender);
        from.unmapToIPV4();
        if (!from.IsValid()) return {};
        if (!from.isIPV6()) {
            IP4Packet packet;
            bytes >> IP4PacketIgnoringLength{packet};
            if (packet.header.protocol != 1) {
                log_ << "message is not ICMP";
                log_.End();
                return {};
            }
            const ICMPMessage message(packet.payload);
            switch (message.type) {
            case 0:
                return ProcessEchoReply(packet.header.timeToLive, message);
            case 3:
                return ProcessHostUnreachable(message);
            case 11:
                return ProcessTimeExceeded(message, packet.header.source);
            default:
                return {};
            }
        }
        if (bytes.Size() > ip6HeaderLength && (bytes.begin()[0] >> 4) == 6)
            bytes = ConstData(bytes.begin() + ip6HeaderLength, bytes.end());
        ICMPMessage message;
        bytes >> ICMPMessageIgnoringChecksum{message};
        switch (message.type) {
        case 129:
            return ProcessEchoReply(maximumTTL_, message);
        case 1:
            return ProcessHostUnreachable(message);
        case 3:
            return ProcessTimeExceeded(message, from);
        default:
            return {};
        }
    } catch (const std::exception& e) {
        log_ << "Received a packet causing exception: " << e.what();
        log_.End();
        return {};
    } catch (...) {
        log_ << "Received a packet we don't understand.";
        log_.End();
        return {};
    }
}

HostSelector::AnswerCount HostSelector::ProcessEchoReply(std::uint8_t replyTTL,
                                                         const ICMPMessage& message) {
    ICMPEcho echo;
    message.body >> echo;
    const std::uint32_t expected = message.type == 129 ? 16 : 4;
    if (echo.identifier != identifier_ || echo.payload.Size() != expected) {
        log_ << "ProcessEchoReply - bad identifier or length, id=" << unsigned{echo.identifier}
             << " len=" << echo.payload.Size();
        log_.End();
        return {};
    }
    const unsigned sent = echo.sequenceNumber / 256;
    if (sent == 0 || sent > currentTTL_) {
        log_ << "ProcessEchoReply - bad reply TTL =" << sent
             << " pingTTL=" << unsigned{currentTTL_};
        log_.End();
        return {};
    }
    return RecordEchoReply(AddressFromBytes(echo.payload),
                           DistanceFromTTLs(static_cast<std::uint8_t>(sent), replyTTL));
}

HostSelector::AnswerCount HostSelector::ProcessHostUnreachable(const ICMPMessage& message) {
    if (message.type == 3) {
        ICMPError error;
        message.body >> error;
        IP4Packet quoted;
        error.quotedDatagram >> quoted;
        return RecordHostUnreachable(quoted.header.destination);
    }
    if (message.type == 1) {
        if (message.body.Size() < ip6ErrorBodyLength) throw BadIP6Packet();
        ICMPMessage quoted;
        ConstData(message.body.begin() + icmpHeaderLength + ip6HeaderLength, message.body.end()) >>
            ICMPMessageIgnoringChecksum{quoted};
        const ConstData address(quoted.body.begin() + identifierLength + sequenceLength,
                                ip6AddressLength);
        return RecordHostUnreachable(AddressFromBytes(address));
    }
    throw BadIPPacketType();
}

HostSelector::AnswerCount HostSelector::ProcessTimeExceeded(const ICMPMessage& message,
                                                            const IPAddressUnified& gateway) {
    if (message.type == 11) {
        ICMPError error;
        message.body >> error;
        IP4Packet quoted;
        error.quotedDatagram >> IP4PacketIgnoringLength{quoted};
        if (quoted.header.protocol != 1) return {};
        ICMPMessage request;
        quoted.payload >> ICMPMessageIgnoringChecksum{request};
        if (request.type != 8 || request.code != 0) {
            log_ << "Bad reply type or code, type=" << unsigned{request.type}
                 << " code=" << unsigned{request.code};
            log_.End();
            return {};
        }
        ICMPEcho echo;
        request.body >> echo;
        if (echo.identifier != identifier_) {
            log_ << "Bad identifier=" << unsigned{echo.identifier};
            log_.End();
            return {};
        }
        const unsigned sent = echo.sequenceNumber / 256;
        if (sent < 1 || sent > currentTTL_) {
            log_ << "Bad failedTTL=" << sent << " pingTTL=" << unsigned{currentTTL_};
            log_.End();
            return {};
        }
        return RecordTimeExceeded(quoted.header.destination, static_cast<std::uint8_t>(sent),
                                  gateway);
    }
    if (message.type == 3) {
        if (message.body.Size() < ip6ErrorBodyLength) {
            log_ << "Bad ipv6 packet length=" << message.body.Size();
            log_.End();
            throw BadIP6Packet();
        }
        ICMPMessage request;
        ConstData(message.body.begin() + icmpHeaderLength + ip6HeaderLength, message.body.end()) >>
            ICMPMessageIgnoringChecksum{request};
        if (request.type != 128 || request.code != 0) {
            log_ << "Bad ipv6 type or code, type=" << unsigned{request.type}
                 << " code=" << unsigned{request.code};
            log_.End();
            return {};
        }
        ICMPEcho echo;
        request.body >> echo;
        if (echo.identifier != identifier_) {
            log_ << "Bad ipv6 identifier=" << unsigned{echo.identifier};
            log_.End();
            return {};
        }
        const unsigned sent = echo.sequenceNumber / 256;
        if (sent < 1 || sent > currentTTL_) {
            log_ << "Bad ipv6 failedTTL=" << sent << " pingTTL=" << unsigned{currentTTL_};
            log_.End();
            return {};
        }
        return RecordTimeExceeded(AddressFromBytes(ConstData(echo.payload.begin(), 16)),
                                  static_cast<std::uint8_t>(sent), gateway);
    }
    throw BadIPPacketType();
}

HostSelector::AnswerCount HostSelector::RecordEchoReply(const IPAddressUnified& address,
                                                        std::uint8_t distance) {
    bool changed = false;
    for (auto at = next_; at != priorityGroupEnd_; ++at) {
        if (!SameAddressBytes(at->address, address) || at->distanceHigh <= distance) continue;
        at->distanceHigh = distance;
        at->distanceLow = std::min(at->distanceLow, distance);
        changed = true;
    }
    log_ << "Received echo reply from " << address << " at distance " << unsigned{distance};
    log_.End();
    AnswerCount answer;
    answer.answered = answer.echo = changed ? 1 : 0;
    return answer;
}

HostSelector::AnswerCount HostSelector::RecordTimeExceeded(const IPAddressUnified& address,
                                                           std::uint8_t ttl,
                                                           const IPAddressUnified& gateway) {
    bool changed = false;
    for (auto at = next_; at != priorityGroupEnd_; ++at) {
        if (!(at->address == address) || !(at->distanceLow < ttl && ttl < at->distanceHigh))
            continue;
        at->distanceLow = ttl;
        if (ttl <= HostSelectorEntry::gatewaySlots) at->gateways[ttl - 1] = gateway;
        changed = true;
    }
    log_ << "Received time exceeded for " << address << " at distance " << unsigned{ttl}
         << " from gateway " << gateway;
    log_.End();
    AnswerCount answer;
    answer.answered = changed ? 1 : 0;
    return answer;
}

HostSelector::AnswerCount HostSelector::RecordHostUnreachable(const IPAddressUnified& address) {
    bool changed = false;
    for (auto at = next_; at != priorityGroupEnd_; ++at) {
        if (!(at->address == address) || at->distanceLow == unknownDistance ||
            at->distanceHigh != unknownDistance)
            continue;
        at->distanceLow = unknownDistance;
        changed = true;
    }
    log_ << "Received host unreachable for " << address;
    log_.End();
    AnswerCount answer;
    answer.answered = changed ? 1 : 0;
    return answer;
}

HostSelectorEntry HostSelector::SelectHost() {
    UseForEntropy(TimeInterval(Instant::Now().Microseconds()));
    MakeDistanceGroup();
    while (next_->distanceLow == unknownDistance) {
        ++next_;
        MakeDistanceGroup();
    }
    log_ << "Selecting " << next_->address << ":" << unsigned{next_->port} << " at "
         << unsigned{next_->distanceLow} << "-" << unsigned{next_->distanceHigh};
    log_.End();
    HostSelectorEntry chosen = *next_;
    ++next_;
    return chosen;
}
