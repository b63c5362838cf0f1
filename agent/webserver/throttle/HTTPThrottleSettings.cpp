// Reading and writing the throttle request headers.
#include "agent/webserver/throttle/HTTPThrottleSettings.h"

#include "agent/webserver/config/ServerLogText.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>

namespace {

const auto cBytesPerSecond = U8("x-zel-download-bytespersecond");
const auto cThrottleGroup = U8("x-zel-download-throttlegroup");
const auto cDynamicEnabled = U8("x-zel-dynamic-enabled");
const auto cDynamicMax = U8("x-zel-dynamic-maxbytespersecond");
const auto cDynamicMin = U8("x-zel-dynamic-minbytespersecond");
const auto cDynamicPercentage = U8("x-zel-dynamic-percentage");

ConstData BytesOf(const UStringRef<UTF8>& text) {
    return ConstData(text.begin(), text.end());
}

void PutNumber(HTTPRequestReceiver& receiver, const UStringRef<UTF8>& name, std::uint64_t value) {
    const std::string text = std::to_string(value);
    PutEntireField(receiver, name, TextOf(text));
}

} // namespace

std::uint64_t IntegerThrottleHeader(const HTTPHeaders& headers, const UStringRef<UTF8>& name) {
    const HTTPHeaders::const_iterator found = headers.find(name);
    if (found == headers.end()) return 0;
    const ConstData value = BytesOf(found.Value());
    // Digits alone: no sign, no blank.
    if (value.IsEmpty() || !std::all_of(value.begin(), value.end(),
                                        [](std::uint8_t c) { return c >= '0' && c <= '9'; }))
        return 0;
    return ReadAsciiDecimalNumeral64WithDefault(value, 0);
}

std::string ThrottleGroupHeader(const HTTPHeaders& headers, const IPAddressUnified& peerAddress) {
    const ConstData group = BytesOf(headers.ValueOrEmpty(cThrottleGroup));
    if (Ascii::EqualIgnoringCase(group, ConstData("ipaddress"))) return AddressText(peerAddress);
    return std::string(reinterpret_cast<const char*>(group.Start()), group.Size());
}

HTTPThrottleSettings LoadThrottleSettings(const HTTPHeaders& headers,
                                          const IPAddressUnified& peerAddress) {
    const std::string group = ThrottleGroupHeader(headers, peerAddress);
    const bool enabled = IntegerThrottleHeader(headers, cDynamicEnabled) != 0;
    const std::uint64_t max = IntegerThrottleHeader(headers, cDynamicMax);
    const std::uint64_t min = IntegerThrottleHeader(headers, cDynamicMin);
    const auto percentage = std::uint8_t(
        std::min<std::uint64_t>(IntegerThrottleHeader(headers, cDynamicPercentage), 100));
    const std::uint64_t bytes = IntegerThrottleHeader(headers, cBytesPerSecond);
    return HTTPThrottleSettings(bytes, TextOf(group),
                                DynamicThrottleSettings(enabled, max, min, percentage));
}

void PutThrottleHeaders(HTTPRequestReceiver& receiver, const HTTPThrottleSettings& settings) {
    if (settings.bytesPerSecond != 0) {
        PutNumber(receiver, cBytesPerSecond, settings.bytesPerSecond);
        if (!settings.throttleGroup.empty())
            PutEntireField(receiver, cThrottleGroup, TextOf(settings.throttleGroup));
    }
    if (settings.dynamic.enabled) {
        PutEntireField(receiver, cDynamicEnabled, U8("1"));
        PutNumber(receiver, cDynamicMax, settings.dynamic.maxBytesPerSecond);
        PutNumber(receiver, cDynamicMin, settings.dynamic.minBytesPerSecond);
        PutNumber(receiver, cDynamicPercentage, settings.dynamic.percentage);
    }
}
