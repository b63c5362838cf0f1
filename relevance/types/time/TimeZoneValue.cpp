// The operations of time zones: the universal and local zones, reading a zone by completing a
// fixed date and time with it, printing through the time engine's zone printer, and arithmetic
// on the stored counts through the time interval operators.
#include "relevance/types/time/TimeZoneValue.h"

#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/timetext/ComposedText.h"
#include "foundation/text/timetext/TimeToText.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The interval of a whole number of seconds.
time_interval Seconds(std::int64_t seconds) {
    return integer(seconds) * second_of();
}

} // namespace

time_zone universal_time_zone_of() {
    return time_zone(time_interval_zero);
}

time_zone AsTimeZone(TimeZone zone) {
    return time_zone(universal_time_zone_of().ToUniversal() - Seconds(zone.Seconds()));
}

time_zone local_time_zone_of() {
    return AsTimeZone(TimeZone::Local());
}

time_zone asTimeZone(const inspector_string& text) {
    // The zone is read as the zone of a fixed date and time; the time reader then does all of
    // the checking. Only the first 14 bytes of the text fit behind the prefix.
    static constexpr char prefix[] = "09 Mar 1999 00:00 ";
    constexpr std::size_t prefixLength = sizeof(prefix) - 1;
    std::array<std::uint8_t, 32> buffer{};
    std::memcpy(buffer.data(), prefix, prefixLength);
    const ConstData zone = text.Bytes();
    const std::size_t zoneLength = std::min<std::size_t>(zone.Size(), buffer.size() - prefixLength);
    std::memcpy(buffer.data() + prefixLength, zone.begin(), zoneLength);
    const TimeObject read =
        TextToTime(UStringRef<UTF8>(buffer.data(), buffer.data() + prefixLength + zoneLength));
    return AsTimeZone(read.zone);
}

time_zone time_zone_of(const inspector_string& text) {
    return asTimeZone(text);
}

inspector_string asString(const time_zone& zone) {
    // Seconds east of Greenwich; the low 32 bits are all that the printer takes.
    const integer seconds = (-zone.ToUniversal()) / second_of();
    const auto offset = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds.Value()) & 0xFFFFFFFFu));
    constexpr std::uint32_t room = 8;
    const auto text = ComposeText<room>([&](Buffer& out) { out << TimeZone(offset); });
    // A text that fills the room may have been cut.
    if (text.Length() >= room) throw NoSuchObject();
    return AsPlainInspectorString(text.Bytes());
}

time_zone operator+(const time_zone& zone, const time_interval& interval) {
    return time_zone(zone.ToUniversal() + interval);
}

time_zone operator+(const time_interval& interval, const time_zone& zone) {
    return time_zone(interval + zone.ToUniversal());
}

time_zone operator-(const time_zone& zone, const time_interval& interval) {
    return time_zone(zone.ToUniversal() - interval);
}

time_interval operator-(const time_zone& a, const time_zone& b) {
    return a.ToUniversal() - b.ToUniversal();
}

boolean operator==(const time_zone& a, const time_zone& b) {
    return a.ToUniversal() == b.ToUniversal();
}

boolean operator<(const time_zone& a, const time_zone& b) {
    return a.ToUniversal() < b.ToUniversal();
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const time_zone& zone) {
    return fingerprinter << zone.ToUniversal();
}

void DependsOnLocalTimeZone(Fingerprinter& fingerprinter) {
    fingerprinter << local_time_zone_of();
}

const DependencyNode& TimeZoneDependency() {
    // Constructed once, by the first initialiser that asks (the zone file makes sure this happens
    // during static initialisation, before any evaluation).
    static const DependencyNode node("TimeZoneDependency", &DependsOnLocalTimeZone);
    return node;
}
