// The companion agent's channel as this form has it: no channel, so no answer ever comes.
#include "agent/net/a2a/A2AServer.h"

#include <cstring>

A2AServer::~A2AServer() = default;

int A2AServer::GetQuarantineState(std::uint32_t* /*status*/, std::uint32_t* /*state*/) {
    // Not 0: no answer has come, and the outputs stay as they were.
    return 1;
}

int A2AServer::GetQuarantineMode(const void* record) {
    if (record == nullptr) return -1;
    std::int32_t mode = 0;
    std::memcpy(&mode, record, sizeof mode);
    return mode;
}
