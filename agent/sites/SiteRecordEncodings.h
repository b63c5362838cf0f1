// Small encodings shared by the site records: the 16-byte form of an inspection fingerprint
// (four 32-bit words, most significant byte first), the 8-byte form of a time interval in the
// legacy site data file (signed microseconds, least significant byte first) and the current
// time in whole Unix seconds.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"

#include <cstdint>
#include <functional>

class DataReader;
class FileWriter;

ConstDataOfCapacity<16> Flatten(const InspectionFingerprint& fingerprint);
// Reads the 16-byte form, advancing the buffer. Throws ConstDataTooSmall, consuming nothing,
// when fewer than 16 bytes are left.
void ReadInspectionFingerprint(ConstBuffer& in, InspectionFingerprint& fingerprint);

namespace AdviceSiteFileFormat {

ConstDataOfCapacity<8> Encode(TimeInterval interval);
// Reads 8 bytes; a short read throws the reader's NoMoreData.
DataReader& operator>>(DataReader& in, TimeInterval& interval);
FileWriter& operator<<(FileWriter& out, TimeInterval interval);

} // namespace AdviceSiteFileFormat

// Instant::Now() in whole seconds since 1970 (truncated); `now` stands in for the clock.
std::uint64_t NowUnixTime(const std::function<Instant()>& now = {});
