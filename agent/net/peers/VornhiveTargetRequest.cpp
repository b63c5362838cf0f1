// Peer file requests: the weighted choice of a peer and the fit test of the peer cache.
#include "agent/net/peers/VornhiveTargetRequest.h"

#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/io/net/IPAddressText.h"

#include <mutex>
#include <vector>

namespace {

constexpr std::uint64_t bytesPerMB = 1048576;
constexpr std::size_t chosenAmong = 15;

std::mutex& LimitsLock() {
    static std::mutex lock;
    return lock;
}

VornhiveSpaceLimits& Limits() {
    static VornhiveSpaceLimits limits;
    return limits;
}

} // namespace

bool EnoughSpace(std::uint64_t size, const VornhiveSpaceLimits& limits) {
    const std::uint64_t limit = limits.cacheLimitMB * bytesPerMB;
    const std::uint64_t minimum = limits.minimumDiskFreeMB * bytesPerMB;
    if (limit == 0 && minimum == 0) return true;
    const NullOr<std::uint64_t> free =
        limits.freeSpace ? limits.freeSpace() : NullOr<std::uint64_t>();
    if (!free.IsNull() && (size > *free || *free - size <= minimum)) return false;
    return size <= limit;
}

bool EnoughSpace(std::uint64_t size) {
    VornhiveSpaceLimits limits;
    {
        const std::lock_guard<std::mutex> hold(LimitsLock());
        limits = Limits();
    }
    return EnoughSpace(size, limits);
}

void SetVornhiveSpaceLimits(VornhiveSpaceLimits limits) {
    const std::lock_guard<std::mutex> hold(LimitsLock());
    Limits() = std::move(limits);
}

VornhiveTargetRequest::VornhiveTargetRequest(const std::string& hash, std::uint64_t size,
                                             std::uint64_t actionId)
    : VornhiveTargetRequest(hash, size, actionId, Instant::Now()) {}

VornhiveTargetRequest::VornhiveTargetRequest(const std::string& hash, std::uint64_t size,
                                             std::uint64_t actionId, Instant time)
    : hash(hash), size(size), time(time), actions{actionId}, enoughSpace(EnoughSpace(size)) {}

bool VornhiveTargetRequest::AddPeerAddress(const UStringRef<UTF8>& address, std::uint32_t weight) {
    const VornhiveAddress peer{UTextToIPAddress(address), weight};
    if (peers.size() < cMostPeers) peers.insert(peer);
    return true;
}

NullOr<VornhiveAddress> VornhiveTargetRequest::GetPeerAddress() const {
    return GetPeerAddress([](std::uint32_t total) { return SecureRandom32(total); });
}

NullOr<VornhiveAddress> VornhiveTargetRequest::GetPeerAddress(
    const std::function<std::uint32_t(std::uint32_t)>& draw) const {
    return GetPeerAddress(draw, Instant(), TimeInterval(INT64_MAX));
}

NullOr<VornhiveAddress>
VornhiveTargetRequest::GetPeerAddress(const std::function<std::uint32_t(std::uint32_t)>& draw,
                                      Instant now, TimeInterval aside) const {
    const auto setAside = [&](const VornhiveAddress& peer) {
        const auto busy = busySince.find(peer.address);
        return busy != busySince.end() &&
               now.Microseconds() - busy->second.last.Microseconds() <= aside.Microseconds();
    };
    std::vector<const VornhiveAddress*> candidates;
    for (const VornhiveAddress& peer : peers)
        if (candidates.size() < chosenAmong && !setAside(peer)) candidates.push_back(&peer);
    if (candidates.empty())
        for (auto peer = peers.begin(); peer != peers.end() && candidates.size() < chosenAmong;
             ++peer)
            candidates.push_back(&*peer);
    if (candidates.empty()) return {};
    if (candidates.size() == 1) return *candidates.front();
    std::uint64_t sum = 0;
    for (const VornhiveAddress* peer : candidates)
        sum += peer->weight;
    // The draw is 32-bit: a sum beyond it is drawn over its 32-bit range.
    const std::uint32_t total = sum > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(sum);
    std::uint64_t r = total == 0 ? 0 : draw(total);
    for (const VornhiveAddress* peer : candidates) {
        if (r < peer->weight) return *peer;
        r -= peer->weight;
    }
    return *candidates.front();
}

void VornhiveTargetRequest::RemovePeerAddress(const UStringRef<UTF8>& address) {
    const VornhiveAddress peer{UTextToIPAddress(address), 0};
    if (peers.size() < 2) return;
    peers.erase(peer);
    busySince.erase(peer.address);
}

bool VornhiveTargetRequest::PeerAnsweredBusy(const IPAddressUnified& address, Instant now,
                                             TimeInterval limit) {
    if (peers.count(VornhiveAddress{address, 0}) == 0) return false;
    VornhiveBusyMark& mark =
        busySince.try_emplace(address, VornhiveBusyMark{now, now}).first->second;
    mark.last = now;
    return now - mark.first > limit;
}
