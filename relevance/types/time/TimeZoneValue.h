// time_zone: the relevance "time zone", a fixed offset from universal time held as the NEGATED
// offset in microseconds: the interval that, added to a time of day in the zone, gives universal
// time (+0100 holds -3600000000, -0500 holds 18000000000). Adding an interval therefore moves a
// zone west. Also the local zone, read afresh on every call, and the global dependency
// "TimeZoneDependency" through which results record that they depend on it.
#pragma once

#include "foundation/core/time/TimeZone.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/time/DependencyNode.h"
#include "relevance/types/time/TimeIntervalValue.h"

#include <cstdint>

class time_zone {
public:
    static constexpr const char* inspectorTypeName = "time zone";

    constexpr time_zone() = default;
    constexpr explicit time_zone(time_interval toUniversal) : toUniversal(toUniversal) {}

    // The interval from a time of day in this zone to universal time.
    constexpr time_interval ToUniversal() const { return toUniversal; }

private:
    time_interval toUniversal;
};

static_assert(sizeof(time_zone) == sizeof(std::int64_t), "the engine stores a zone as 64 bits");

time_zone universal_time_zone_of();
// The offset of the local zone in force at the moment of the call.
time_zone local_time_zone_of();
// The zone of an engine offset (seconds east of Greenwich).
time_zone AsTimeZone(TimeZone zone);

// Reads "+hhmm", "-hhmm" or a zone name (ut, gmt, est, edt, cst, cdt, mst, mdt, pst, pdt), with
// white space around; only the first 14 bytes take part. Throws NoTimeZone for empty text and
// for a military letter, and the time reader's failures for other text.
time_zone asTimeZone(const inspector_string& text);
time_zone time_zone_of(const inspector_string& text);
// "+0100", "-0500": the offset's whole hours (at least two digits) and minutes. Throws
// NoSuchObject for an offset of 10000 hours or more.
inspector_string asString(const time_zone& zone);

time_zone operator+(const time_zone& zone, const time_interval& interval);
time_zone operator+(const time_interval& interval, const time_zone& zone);
time_zone operator-(const time_zone& zone, const time_interval& interval);
time_interval operator-(const time_zone& a, const time_zone& b);
boolean operator==(const time_zone& a, const time_zone& b);
// Orders by the stored count: from the easternmost offset to the westernmost.
boolean operator<(const time_zone& a, const time_zone& b);

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const time_zone& zone);

// The fingerprint function that adds the local zone in force now.
void DependsOnLocalTimeZone(Fingerprinter& fingerprinter);
// The global dependency "TimeZoneDependency", registered once for the whole program.
const DependencyNode& TimeZoneDependency();
