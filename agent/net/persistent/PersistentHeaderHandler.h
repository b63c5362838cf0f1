// PersistentHeaderHandler: the header handler of the request that opens the persistent connection.
// It asks the relay to keep the connection open for this computer and reads the heartbeat
// frequency the relay answers with.
#pragma once

#include "agent/net/relaycontrol/RIDezeviHeaderHandler.h"
#include "agent/net/relayio/SocketReaderWriter.h"

#include <cstdint>
#include <memory>

class PersistentHeaderHandler : public RIDezeviHeaderHandler {
public:
    explicit PersistentHeaderHandler(std::uint64_t computerId);

    // The base lines, then "x-zel-persistent-header: 1", the computer id line and
    // "Connection: Keep-Alive".
    void ProcessRequestHeader(CopiedUString<UTF8>& headers) override;
    // The relay-control reading, then the heartbeat frequency when its field starts a line and
    // holds a decimal number; otherwise the frequency stays as it was.
    void ProcessResponseHeader(const UStringRef<UTF8>& text) override;
    // Keeps the TLS session of the answered request: the connection is read through it.
    void KeepTlsSession(std::unique_ptr<TlsConnection>& session) override {
        tlsSession = std::move(session);
    }
    std::unique_ptr<TlsConnection> TakeTlsSession() { return std::move(tlsSession); }

    std::uint64_t computerId;
    std::uint32_t heartbeatFrequency = 0;

private:
    std::unique_ptr<TlsConnection> tlsSession;
};
