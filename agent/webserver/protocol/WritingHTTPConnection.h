// WritingHTTPConnection: carries one queued response to its peer. On each pass of the server's
// loop the pool updates its bandwidth limits and asks whether it wants to read or write; after
// the wait it reads (the peer's arrival reports, for a dynamic connection), writes one burst as
// the connection's pacer allows, and checks its idle time. It ends when the response is complete
// (and, for a dynamic connection, acknowledged), when the peer has gone or when it has been idle
// for writeTimeout; waiting on the pacer counts as idle only after a write that moved nothing.
//
// The socket stays open for the next request only after a whole response to a GET without
// "Connection: close" while keep-alive is on; a connection that ends with its response unfinished
// (idle, or a failing service step) resets the socket, so that the peer never waits for a body
// that will not come.
#pragma once

#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/protocol/AsyncDataIO.h"
#include "agent/webserver/protocol/HTTPRequestParameters.h"
#include "agent/webserver/throttle/DynamicTransferThrottle.h"
#include "agent/webserver/throttle/HTTPThrottleSettings.h"
#include "foundation/core/time/TimeMark.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class WritingHTTPConnection {
public:
    WritingHTTPConnection(const std::shared_ptr<HTTPRequestParameters>& request,
                          std::unique_ptr<AsyncDataReader> reader,
                          const HTTPServerConfiguration& configuration,
                          const HTTPThrottleSettings& throttleSettings, HTTPServerLogger& logger,
                          ThrottleClock clock = &TimeMark::Now);
    WritingHTTPConnection(const WritingHTTPConnection&) = delete;
    WritingHTTPConnection& operator=(const WritingHTTPConnection&) = delete;

    // This pass's limits from the pool, in bytes per second (0: none), combined with the
    // connection's own; `groupCounts` holds the open connections of each throttle group.
    void UpdateBandwidthThrottling(std::uint64_t dynamicMaxShare, std::uint64_t dynamicMinShare,
                                   double percentageShare, std::uint64_t staticShare,
                                   const std::map<std::string, std::uint64_t>& groupCounts);
    bool WantsRead() const;
    bool WantsWrite(TimeMark now);
    // Reads the peer's arrival reports; a peer that closed throws SocketClosedError.
    void Read(TimeMark now);
    // Writes one burst.
    void Write(TimeMark now);
    void CheckIdle(TimeMark now);
    void Close();

    bool IsClosed() const { return closed; }
    std::uint64_t BytesSent() const { return bytesSent; }
    const std::shared_ptr<HTTPRequestParameters>& Request() const { return request; }
    const HTTPThrottleSettings& ThrottleSettings() const { return throttleSettings; }
    DynamicTransferThrottle& Throttle() { return throttle; }
    // The static limit of the last pass in bytes per second, before the policy's floor; 0: none.
    std::uint64_t StaticLimit() const { return staticLimit; }

private:
    bool IsDynamic() const;
    // A service step failed: with the response unfinished the socket cannot serve another
    // request.
    void Abandon();

    std::shared_ptr<HTTPRequestParameters> request;
    std::unique_ptr<AsyncDataReader> reader;
    AsyncSocketWriter writer;
    const HTTPServerConfiguration& configuration;
    HTTPServerLogger& logger;
    HTTPThrottleSettings throttleSettings;
    DynamicTransferThrottle throttle;
    std::uint64_t bytesSent = 0;
    std::uint64_t staticLimit = 0;
    TimeMark lastActivity;
    bool lastWriteTookBytes = true;
    bool closed = false;
};
