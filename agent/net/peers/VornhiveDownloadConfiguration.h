// VornhiveDownloadConfiguration: what a download job asks of the peer cache for one file of a
// peer-sharing action: the URL of a peer that holds the file, how long that peer may keep the
// transfer waiting, what to make of a peer that answers busy, and forgetting a peer whose fetch
// failed. The peer cache implements it; an
// action's download configuration points to it (not owned) while the cache knows the action.
// Download threads call it.
#pragma once

#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/url/URL.h"

#include <cstdint>
#include <string_view>

// The least rate a peer is held to: a transfer from a peer that brings fewer bytes than this over
// the last response time-out is given up, and a file waited for on a peer is waited for at most
// the waiting-remote time-out plus the time its size takes at this rate.
constexpr std::uint64_t cPeerFloorBytesPerSecond = 16384;

class VornhiveDownloadConfiguration {
public:
    virtual ~VornhiveDownloadConfiguration() = default;

    // The URL of a peer known to hold the file of `hash`; false when no peer offers it.
    virtual bool GetDownloadURL(std::string_view hash, URL& url) const = 0;
    // The peer of `url` no longer counts as holding the file of `hash`.
    virtual void RemovePeerFromList(const URL& url, std::string_view hash) const = 0;
    // The peer of `url` answered busy for the file of `hash`: it is set aside for the next pick
    // while another peer offers the file. True when it has answered busy to every attempt for
    // longer than the waiting-remote time-out: the peer is then to be given up.
    virtual bool PeerAnsweredBusy(const URL& url, std::string_view hash) const = 0;
    // How long a transfer from a peer may go without a byte (to connect, to shake hands, to
    // answer, to go on) before the peer is given up: the peers' response time-out.
    virtual TimeInterval PeerResponseTimeout() const = 0;
};
