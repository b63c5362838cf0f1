// Fuzz target: arbitrary bytes as request header lines, read into a header set, then as a byte
// range and as throttle settings. A range is whole, or has its first byte at or before its last,
// or fails with one of its three errors; the settings never fail and keep their bounds.
#include "agent/webserver/protocol/WritingHTTPConnectionPool.h"
#include "agent/webserver/throttle/HTTPThrottleSettings.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(data);
    HTTPHeaders headers;
    try {
        headers = HTTPHeaders(UStringRef<UTF8>(begin, begin + size));
    } catch (const ExceptionPL&) {
        return 0;
    }
    try {
        const ByteRange range = RangeHeader(headers);
        Require(range.first <= range.second);
    } catch (const InvalidRange&) {
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {
    }
    const HTTPThrottleSettings settings =
        LoadThrottleSettings(headers, IPAddressUnified(192, 0, 2, 7));
    Require(settings.dynamic.percentage <= 100);
    return 0;
}
