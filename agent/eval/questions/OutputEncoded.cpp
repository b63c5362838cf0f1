// OutputEncoded: percent-escaping answer values.
#include "agent/eval/questions/OutputEncoded.h"

#include <array>
#include <cstdint>

namespace {

// Per byte: 1 when it is always escaped (controls, "%", DEL), 2 when only high bytes are.
constexpr std::array<std::uint8_t, 256> escapeKinds = [] {
    std::array<std::uint8_t, 256> kinds{};
    for (unsigned byte = 0; byte < 256; ++byte)
        kinds[byte] = byte < 0x20 || byte == 0x25 || byte == 0x7F ? 1 : byte >= 0x80 ? 2 : 0;
    return kinds;
}();

bool MustEscape(std::uint8_t byte, std::uint8_t escapedKinds) {
    return (escapeKinds[byte] & escapedKinds) != 0;
}

} // namespace

void OutputEncoded(ConstData bytes, LineReceiver& output, bool escapeHigh) {
    static constexpr char digits[] = "0123456789abcdef";
    const std::uint8_t escapedKinds = escapeHigh ? 3 : 1;
    const std::uint8_t* run = bytes.begin();
    for (const std::uint8_t* at = bytes.begin(); at != bytes.end(); ++at) {
        if (!MustEscape(*at, escapedKinds)) continue;
        if (run != at) output.Receive(ConstData(run, at));
        const std::array<std::uint8_t, 3> escape = {
            std::uint8_t('%'), std::uint8_t(digits[*at >> 4]), std::uint8_t(digits[*at & 0x0F])};
        output.Receive(ConstData(escape.data(), escape.size()));
        run = at + 1;
    }
    if (run != bytes.end()) output.Receive(ConstData(run, bytes.end()));
}
