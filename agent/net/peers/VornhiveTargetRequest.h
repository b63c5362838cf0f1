// VornhiveTargetRequest: what the peer cache knows about one wanted file: its hash and size, the
// actions that want it, how far the search for peers has come, and the peers that offered it.
// A download picks one of the offering peers at random, weighted by what each peer announced; a
// peer that answered busy is set aside while another one offers the file.
// The request has no lock; the peer cache uses it only under its own.
#pragma once

#include "foundation/core/containers/NullOr.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

// A peer that offered a file; peers are ordered, and the same, by address alone.
struct VornhiveAddress {
    IPAddressUnified address;
    std::uint32_t weight = 0;
    friend bool operator<(const VornhiveAddress& a, const VornhiveAddress& b) {
        return a.address < b.address;
    }
};

// The local limits of the peer cache, in megabytes, and the free space of the disk that holds
// the agent's storage (null when it cannot be told). Both limits 0: every file fits.
struct VornhiveSpaceLimits {
    std::uint64_t cacheLimitMB = 0;
    std::uint64_t minimumDiskFreeMB = 0;
    std::function<NullOr<std::uint64_t>()> freeSpace;
};

// Whether a file of `size` bytes fits within `limits`.
bool EnoughSpace(std::uint64_t size, const VornhiveSpaceLimits& limits);
// The same with the limits the agent set at configuration.
bool EnoughSpace(std::uint64_t size);
// The limits EnoughSpace(size) uses from now on.
void SetVornhiveSpaceLimits(VornhiveSpaceLimits limits);

// When a peer that offers a file answered busy: its first busy answer (which times the giving
// up) and its last one (which sets it aside for a while).
struct VornhiveBusyMark {
    Instant first;
    Instant last;
};

class VornhiveTargetRequest {
public:
    // The most peers kept for one file: the pick looks at the first 15 of them; a sender beyond
    // the most is not added.
    static constexpr std::size_t cMostPeers = 64;

    // The request for one file wanted by one action, at `time` (now by default), in state 1,
    // without peers; whether it fits is decided now.
    VornhiveTargetRequest(const std::string& hash, std::uint64_t size, std::uint64_t actionId);
    VornhiveTargetRequest(const std::string& hash, std::uint64_t size, std::uint64_t actionId,
                          Instant time);

    // Adds the peer at `address` (a text that is no address throws NotAnIPAddress); a peer
    // already present keeps its earlier weight, and a new one is not added once cMostPeers are
    // kept. True for every address.
    bool AddPeerAddress(const UStringRef<UTF8>& address, std::uint32_t weight);
    // The peer to download from at `now`, among the peers not set aside (a peer is set aside
    // until `aside` after its last busy answer; all of them count when every one is): with one
    // peer that one; with more, one of the first 15 in address order drawn by `draw` (a number
    // below the sum of their weights), weighted; the first when every weight is 0. Null without
    // peers.
    NullOr<VornhiveAddress> GetPeerAddress() const;
    NullOr<VornhiveAddress>
    GetPeerAddress(const std::function<std::uint32_t(std::uint32_t)>& draw) const;
    NullOr<VornhiveAddress> GetPeerAddress(const std::function<std::uint32_t(std::uint32_t)>& draw,
                                           Instant now, TimeInterval aside) const;
    // Removes that peer, unless it is the only one: the last peer always stays.
    void RemovePeerAddress(const UStringRef<UTF8>& address);
    // The peer at `address` answered busy at `now`. True when it has answered busy since longer
    // than `limit` (its first busy answer counts until the file is here); false for a
    // peer not offering the file.
    bool PeerAnsweredBusy(const IPAddressUnified& address, Instant now, TimeInterval limit);

    void AddAction(std::uint64_t actionId) { actions.insert(actionId); }
    void RemoveAction(std::uint64_t actionId) { actions.erase(actionId); }
    bool HasActions() const { return !actions.empty(); }

    std::string hash;
    std::uint64_t size = 0;
    Instant time;
    std::set<std::uint64_t> actions;
    std::int32_t state = 1;
    std::set<VornhiveAddress> peers;
    // The peers that answered busy, with the times of their first and last busy answers.
    std::map<IPAddressUnified, VornhiveBusyMark> busySince;
    bool enoughSpace = false;
    // When this agent first waited for another peer's download of the file; kept while the
    // request lives, also when the wait timed out and the file is asked for again.
    std::optional<Instant> firstWait;
};
