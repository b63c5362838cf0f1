// Fuzz target: the A2A receive step over arbitrary bytes, under an active session (its key fixed)
// and without one, and, when the bytes pass, the read handler that dispatches them. Nothing may
// read past the bytes given; a message that fails its checks is refused (the connection thread
// then drops the companion).
#include "agent/net/a2a/A2AThread.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact copy, so that a read past its end is one past the allocation.
    const std::vector<std::uint8_t> bytes(data, data + size);
    for (const bool active : {true, false}) {
        A2AThread thread([](const std::string&) {});
        thread.Session().active = active;
        thread.Session().sessionKey.assign(32, 0x5a);
        A2AMessageBuffer message;
        if (thread.ReceiveMessage(bytes.data(), bytes.size(), message)) {
            if (message.Size() < A2A::headerSize) __builtin_trap();
            (void)message.Id();
        }
        A2AThread handled([](const std::string&) {});
        handled.Session().active = active;
        handled.Session().sessionKey.assign(32, 0x5a);
        (void)handled.ReadHandler(bytes.data(), bytes.size());
    }
    return 0;
}
