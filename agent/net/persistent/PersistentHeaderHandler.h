// PersistentHeaderHandler: the header handler of the request that opens the persistent connection.
// It asks the relay to keep the connection open for this computer and reads the heartbeat
// frequency the relay answers with.
#pragma once

#include "agent/net/relaycontrol/RIDezeviHeaderHandler.h"

#include <cstdint>

class PersistentHeaderHandler : public RIDezeviHeaderHandler {
public:
    explicit PersistentHeaderHandler(std::uint64_t computerId);

    // The base lines, then "x-zel-persistent-header: 1", the computer id line and
    // "Connection: Keep-Alive".
    void ProcessRequestHeader(CopiedUString<UTF8>& headers) override;
    // The relay-control reading, then the heartbeat frequency when its field starts a line and
    // holds a decimal number; otherwise the frequency stays as it was.
    void ProcessResponseHeader(const UStringRef<UTF8>& text) override;

    std::uint64_t computerId;
    std::uint32_t heartbeatFrequency = 0;
};
