// ServerSocket: one listening socket of the HTTPS server, and the binding of the configured
// addresses (retried every 30 seconds while none can be opened, until the stop event is set).
#pragma once

#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/net/ConnectedSocket.h"
#include "agent/webserver/net/Sockets.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <functional>
#include <memory>
#include <vector>

namespace UnixPlatform {
class Event;
}

class ServerSocket {
public:
    // Listens on the address and the configuration's port (non-blocking, address reuse, a
    // backlog of 128). On a dual-stack host an IPv4 address listens as its IPv4-mapped IPv6
    // form, and the IPv6 socket is IPv6-only unless its address is "::" or mapped. Throws the
    // socket errors (SocketAddrInUse when the address is taken); nothing stays open then.
    ServerSocket(const IPAddressUnified& address, const HTTPServerConfiguration& configuration);
    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;

    // The connection waiting first, non-blocking, with the peer's address (an IPv4-mapped one
    // as plain IPv4). Nothing is read from the peer. Without a waiting connection: SocketError
    // with EAGAIN.
    ConnectedSocket Accept(std::shared_ptr<ssl_ctx_st> context) const;
    int Descriptor() const { return socket_.Get(); }

private:
    AutoSOCKET socket_;
    const HTTPServerConfiguration& configuration_;
};

using ServerSockets = std::vector<std::unique_ptr<ServerSocket>>;

// The addresses of a bind-address list: for an empty text the one wildcard address (:: on a
// dual-stack host, else 0.0.0.0); else the ";"-separated entries, trimmed, in order, without
// those that are not addresses, link-local IPv6 addresses without a zone, and repeats, each of
// which is logged (critical).
std::vector<IPAddressUnified> GetIPAddressListForBind(HTTPServerLogger& logger,
                                                      const UStringRef<UTF8>& text);
// Opens a listening socket on every address of the configuration's list and appends those that
// opened; a failing address is logged (critical) and skipped. True when `sockets` is not empty.
bool TryBind(HTTPServerLogger& logger, const HTTPServerConfiguration& configuration,
             ServerSockets* sockets);

// How TryBindWithRetry waits between attempts: true when the stop event was set within the
// interval.
using StopWait = std::function<bool(const UnixPlatform::Event& stop, TimeInterval interval)>;

// TryBind through HTTPServerLogger::The() until it succeeds (true), logging the retry line after
// each failure and waiting 30 seconds on `stop` before the next attempt; false as soon as the
// wait sees the event set.
bool TryBindWithRetry(const HTTPServerConfiguration& configuration, const UnixPlatform::Event& stop,
                      ServerSockets* sockets);
bool TryBindWithRetry(const HTTPServerConfiguration& configuration, const UnixPlatform::Event& stop,
                      ServerSockets* sockets, const StopWait& wait);
