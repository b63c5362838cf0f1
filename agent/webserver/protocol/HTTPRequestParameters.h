// HTTPRequestParameters: the record of one request, shared (std::shared_ptr) by the reading
// connection that fills it, the server's list of requests in progress and the writing connection
// that answers; it owns the connected socket, which closes when the last holder lets go. Its
// fields are written by the reading connection before the request is dispatched and not changed
// afterwards, except the cache of the peer's version, which only the server's thread fills.
//
// HTTPRequestError is how a malformed request is reported: the status the server must answer.
#pragma once

#include "agent/webserver/net/ConnectedSocket.h"
#include "agent/webserver/protocol/HTTPHeaders.h"
#include "agent/webserver/protocol/HTTPMethod.h"
#include "agent/webserver/protocol/HTTPStatusCode.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/text/versions/WinVersion.h"

#include <array>
#include <cstdint>
#include <optional>

class HTTPRequestError : public DebuggableException {
public:
    explicit HTTPRequestError(HTTP::StatusCode status) noexcept : status_(status) {}
    HTTP::StatusCode Status() const noexcept { return status_; }

private:
    HTTP::StatusCode status_;
};

struct HTTPRequestParameters {
    HTTPRequestParameters() = default;
    HTTPRequestParameters(const HTTPRequestParameters&) = delete;
    HTTPRequestParameters& operator=(const HTTPRequestParameters&) = delete;

    // The peer agent's version from the last token of the "User-Agent" value when that value
    // names "Tarnel" or "ZELRelay" (a final ")" left out); 0.0.0.0 (four parts) otherwise. Worked
    // out once and kept.
    const WinVersion& RequestTarnelVersion() const;

    ConnectedSocket socket;
    // Empty until the request line has been read.
    HTTPMethod method;
    // The request target as received: not decoded, not normalised, possibly empty.
    URL url;
    // Names as received, values trimmed.
    HTTPHeaders headers;
    // Every read from the socket lands at its start.
    std::array<std::uint8_t, 1024> readBuffer{};
    // The bytes of the last chunk behind the blank line that ended the head (the start of a
    // pipelined next request), inside readBuffer; empty while the request is incomplete.
    ConstData remainder;
    IPAddressUnified clientAddress;
    mutable std::optional<WinVersion> peerVersion;
};
