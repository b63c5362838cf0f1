// Fuzz target: the companion's handshake request payload over arbitrary bytes. Every length it
// announces is checked against the bytes given; a request that reads fails with its reason and
// leaves a range the agent supports.
#include "agent/net/a2a/A2AThread.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    A2AThread thread([](const std::string&) {});
    A2AHandshakeRequest request;
    if (thread.ReadHandshakeRequest(bytes.data(), bytes.size(), request)) {
        const tagZELA2A_SUPPORTED_INTERFACE_RANGE range = thread.Session().range;
        if (range.minimum != A2AThread::interfaceVersion ||
            range.maximum != A2AThread::interfaceVersion)
            __builtin_trap();
        if (request.signedBytes.size() + request.signature.size() + request.chain.size() > size)
            __builtin_trap();
    }
    return 0;
}
