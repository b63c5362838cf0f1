// Fuzz target: arbitrary bytes as a chunked body, drained whole and cut in two at a position the
// first two bytes choose. The drain must end without failing, and stop at the same byte, for the
// same reason, either way.
#include "agent/net/http/response/ChunkDrain.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::string Outcome(const std::string& body, std::size_t cut) {
    const std::string blocks[] = {body.substr(0, cut), body.substr(cut)};
    std::size_t next = 1;
    std::size_t handedOut = blocks[0].size();
    std::vector<char> buffer(std::max<std::size_t>(body.size(), 1));
    const ChunkBlockReader read = [&](char* into, int, int& count) {
        if (next >= 2) return false;
        const std::string& block = blocks[next++];
        std::copy(block.begin(), block.end(), into);
        count = static_cast<int>(block.size());
        handedOut += block.size();
        return count > 0;
    };
    std::string first = blocks[0];
    char* rest = first.data();
    int restLength = static_cast<int>(first.size());
    const ChunkDrainEnd end =
        DrainChunks(read, buffer.data(), static_cast<int>(buffer.size()), rest, restLength);
    Require(restLength >= 0 && static_cast<std::size_t>(restLength) <= handedOut);
    return std::to_string(static_cast<int>(end)) + " " +
           std::to_string(handedOut - static_cast<std::size_t>(restLength));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t cut = (std::size_t{data[0]} << 8 | data[1]) % (body.size() + 1);
    Require(Outcome(body, body.size()) == Outcome(body, cut));
    return 0;
}
