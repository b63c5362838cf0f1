// HostSelector: the order in which relay candidates are tried. Candidates come in groups of equal
// SRV priority, lowest first; inside a group they are shuffled by SRV weight (the relay selected
// last time first, when the group looks as it did then), and their hop distance is measured with
// ICMP echo requests sent at rising TTLs, so that the nearest are handed out first. Candidates
// proven unreachable are skipped; at the end SelectHost throws NoMoreHosts. Everything it does
// goes to its log as "RelaySelectLog: " lines. Single-threaded.
#pragma once

#include "agent/net/icmp/ICMPMessage.h"
#include "agent/net/relayselect/HostSelectorLog.h"
#include "agent/net/relayselect/ICMPTransport.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/fileutil/CpuBudget.h"
#include "foundation/io/net/IPFamilyOrderings.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"
#include "relevance/inspectors/relays/HostSelectorEntry.h"

#include <cstdint>
#include <memory>
#include <vector>

// No candidate is left.
class NoMoreHosts : public DebuggableException {};
// A quoted IPv6 datagram too short to hold our echo request.
class BadIP6Packet : public DebuggableException {};
// An error type that is neither unreachable nor time exceeded.
class BadIPPacketType : public DebuggableException {};

// The process-wide seed of the selector's random numbers, 1 at start.
void SetHostSelectorSeed(std::uint32_t seed);
// rand_r of the seed (0 to 32767) scaled to [0, n).
std::uint32_t RandomNumber(std::uint32_t n);
// Mixes `t` (microseconds) into the seed.
void UseForEntropy(TimeInterval t);
// Shuffles [first, last) by weight, the last selected entry first when the group's size and total
// weight match its competition size and weight; stores both in every candidate.
void ShuffleByWeight(std::vector<HostSelectorEntry>::iterator first,
                     std::vector<HostSelectorEntry>::iterator last,
                     const HostSelectorEntry& lastSelected);
// The TTL after `ttl`, given the last selected entry's maximum distance and the maximum TTL.
std::uint8_t NextPingTTL(std::uint8_t ttl, std::uint8_t lastDistance, std::uint8_t maximumTTL);
// Hop distance of an echo reply sent at `sent` that arrived with TTL `reply`.
std::uint8_t DistanceFromTTLs(std::uint8_t sent, std::uint8_t reply);
// Sweeps at `ttl`.
std::uint32_t PingTryCount(std::uint8_t ttl, const HostSelectorEntry& lastSelected,
                           bool minimalRepetition);
// The entry used when no relay was selected before.
HostSelectorEntry DefaultHostSelectorEntry();

class HostSelector {
public:
    // What one received packet did.
    struct AnswerCount {
        std::uint32_t answered = 0;
        std::uint32_t echo = 0;
        bool timedOut = false;
    };

    HostSelector(std::vector<HostSelectorEntry> candidates, unsigned char maximumTTL,
                 TimeInterval pingDelay, const HostSelectorEntry& lastSelected,
                 bool minimalRepetition, TimeInterval maximumPingResponse);
    // The same over another transport, CPU budget and log writer (tests); null keeps the default.
    HostSelector(std::vector<HostSelectorEntry> candidates, unsigned char maximumTTL,
                 TimeInterval pingDelay, const HostSelectorEntry& lastSelected,
                 bool minimalRepetition, TimeInterval maximumPingResponse, ICMPTransport* transport,
                 CpuBudget* budget, HostSelectorLog::Writer writer);
    ~HostSelector();
    HostSelector(const HostSelector&) = delete;
    HostSelector& operator=(const HostSelector&) = delete;

    // Opens the ICMP sockets of the families of `mode`; SocketError when none opens.
    void SetupListeningSockets(ResolveHostAddressesOrderingMode mode);
    // The next candidate; NoMoreHosts at the end.
    HostSelectorEntry SelectHost();

private:
    struct Socket {
        int family;
        int descriptor;
    };
    using Position = std::vector<HostSelectorEntry>::iterator;

    void OpenSockets();
    void CloseSockets();
    void ReCreateListeningSockets();
    int IndexToSocketForFamily(int family) const;
    void SetAllReceiveTimeouts(TimeInterval timeout);
    void MakePriorityGroup();
    void MakeDistanceGroup();
    void InvestigateThisDistance();
    std::uint32_t SendPingsToThisDistance();
    void SendPing(IPAddressUnified address);
    AnswerCount ReceiveOneAnswer();
    AnswerCount ProcessIncomingPacket(ConstData bytes, const UnifiedSockAddr& sender);
    AnswerCount ProcessEchoReply(std::uint8_t replyTTL, const ICMPMessage& message);
    AnswerCount ProcessHostUnreachable(const ICMPMessage& message);
    AnswerCount ProcessTimeExceeded(const ICMPMessage& message, const IPAddressUnified& gateway);
    AnswerCount RecordEchoReply(const IPAddressUnified& address, std::uint8_t distance);
    AnswerCount RecordTimeExceeded(const IPAddressUnified& address, std::uint8_t ttl,
                                   const IPAddressUnified& gateway);
    AnswerCount RecordHostUnreachable(const IPAddressUnified& address);

    UnixICMPTransport unixTransport_;
    CpuBudget noBudget_;
    ICMPTransport& transport_;
    CpuBudget& budget_;
    TimeInterval pingDelay_;
    TimeInterval maximumPingResponse_;
    std::uint8_t maximumTTL_;
    bool minimalRepetition_;
    IPFamilyOrderings orderings_;
    std::vector<Socket> sockets_;
    TimeInterval receiveTimeout_;
    std::uint16_t identifier_;
    std::vector<HostSelectorEntry> candidates_;
    Position next_;
    Position priorityGroupEnd_;
    Position distanceGroupEnd_;
    std::uint8_t currentTTL_ = 1;
    HostSelectorEntry lastSelected_;
    HostSelectorLog log_;
};
