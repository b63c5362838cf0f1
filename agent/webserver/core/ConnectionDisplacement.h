// The choice of the connection that a new one displaces when every place of the server is taken.
// Connections that sit on a place without asking anything (silent connects, handshakes and heads
// that never finish) must not keep peers out until their time-outs: a new connection takes the
// place of one of them, taken from the address that holds the most places, so that a peer that
// completes its handshake and asks is served while a crowd of such connections comes and goes.
#pragma once

#include "foundation/core/time/TimeMark.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstddef>
#include <optional>
#include <vector>

// One connection that holds a place of the server.
struct HeldConnection {
    IPAddressUnified address;
    // Its request has not come whole (it is still reading one, or still in its handshake) and it
    // is of the kind the new connection may displace. A request being answered never is.
    bool displaceable = false;
    // Nothing has been read from it since it was made.
    bool silent = false;
    // When it was made: accepted, or taken back for its next request.
    TimeMark since;
};

// How long a new connection keeps its place whatever comes after it: the time a peer has to send
// its first bytes. Without it a crowd that reconnects as fast as the server accepts would push
// every connection out within microseconds, a peer's too before its first bytes arrive; with it the
// crowd's turnover is bounded and it waits in the listen queue.
inline constexpr TimeInterval cDisplacementGrace = TimeInterval::Millisecond() * 20;

// Whether the connection may give its place to a new one at `now`: displaceable, and made at
// least cDisplacementGrace before.
bool MayBeDisplaced(const HeldConnection& connection, TimeMark now);

// The index in `held` of the connection to close for a new one at `now`: among the displaceable
// ones made at least cDisplacementGrace before, one of the address that holds the most places
// (every held connection counted), one that has sent nothing before one that has, and then the
// oldest. None when no connection may be displaced.
std::optional<std::size_t> ChooseDisplaced(const std::vector<HeldConnection>& held, TimeMark now);
