// The fingerprint, interval and time encodings of the site records.
#include "agent/sites/SiteRecordEncodings.h"

#include "foundation/formats/serialise/SerialiseErrors.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/text/streams/DataReader.h"

#include <array>

// Converts fingerprints and time intervals to and from fixed-size byte forms, and reads the clock
// in seconds. Writer and reader of each form must agree on byte order, and the two forms use
// opposite orders. A change on one side needs the same change on the other, or stored records
// would be misread.
ConstDataOfCapacity<16> Flatten(const InspectionFingerprint& fingerprint) {
    std::array<std::uint8_t, 16> bytes{};
    const std::uint32_t words[4] = {fingerprint.path, fingerprint.sum, fingerprint.bits,
                                    fingerprint.check};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[w * 4 + b] = static_cast<std::uint8_t>(words[w] >> (24 - 8 * b));
    // The word 0x01020304 is laid out as 01 02 03 04.
    return ConstDataOfCapacity<16>(ConstData(bytes.data(), bytes.data() + bytes.size()));
}

void ReadInspectionFingerprint(ConstBuffer& in, InspectionFingerprint& fingerprint) {
    // Checking the whole size up front keeps a short buffer from leaving the fingerprint half
    // filled.
    if (in.Size() < 16) throw ConstDataTooSmall();
    std::uint32_t* words[4] = {&fingerprint.path, &fingerprint.sum, &fingerprint.bits,
                               &fingerprint.check};
    for (std::uint32_t* word : words) {
        std::uint32_t value = 0;
        for (int b = 0; b < 4; ++b)
            value = value << 8 | in.Get();
        *word = value;
    }
}

namespace AdviceSiteFileFormat {

ConstDataOfCapacity<8> Encode(TimeInterval interval) {
    std::array<std::uint8_t, 8> bytes{};
    // Working on the unsigned value carries the sign bits along: -1 becomes eight 0xFF bytes, and
    // 1000000 becomes 40 42 0F followed by five zeros.
    const auto value = static_cast<std::uint64_t>(interval.Microseconds());
    for (int b = 0; b < 8; ++b)
        bytes[b] = static_cast<std::uint8_t>(value >> (8 * b));
    return ConstDataOfCapacity<8>(ConstData(bytes.data(), bytes.data() + bytes.size()));
}

DataReader& operator>>(DataReader& in, TimeInterval& interval) {
    std::array<std::uint8_t, 8> bytes{};
    in >> Data(bytes.data(), bytes.data() + bytes.size());
    std::uint64_t value = 0;
    // Starts at the last byte because it is the most significant.
    for (int b = 7; b >= 0; --b)
        value = value << 8 | bytes[b];
    interval = TimeInterval(static_cast<std::int64_t>(value));
    return in;
}

FileWriter& operator<<(FileWriter& out, TimeInterval interval) {
    return out << static_cast<ConstData>(Encode(interval));
}

} // namespace AdviceSiteFileFormat

std::uint64_t NowUnixTime(const std::function<Instant()>& now) {
    const Instant at = now ? now() : Instant::Now();
    // Integer division drops the fraction: 1999999 microseconds give 1.
    return static_cast<std::uint64_t>(at.Microseconds() / 1000000);
}
