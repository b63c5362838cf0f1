// The records of the measure log, one a line, each ended by CR LF and begun by a two-byte marker;
// numbers are unsigned decimals, times whole seconds since 1970 (UTC):
//
//     "> " time "," report-number                           a report mark
//     "F " time ",0"                                         the agent stopped
//     "S " time "," count "," start "," L1 "," first "," L2 "," second    a program started
//     "E " ...as "S "...                                     a program ended
//
// L1 and L2 are the byte lengths of the two strings, which may therefore hold commas. The second
// string is the program's path or file name. A mark or finish record is at most 1,024 bytes and
// a program record at most 4,096: a longer one is cut, keeping its CR LF. The strings never hold
// CR or LF (each is written as "?"), so that no string can end its record early and start a
// forged one.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/resources/ProcessCounts.h"

#include <cstdint>
#include <string>

namespace MeasureLogRecords {

inline constexpr std::size_t markRecordCapacity = 1024;
inline constexpr std::size_t appRecordCapacity = 4096;

// The whole seconds of `time` (rounded toward zero; 0 before 1970), and back.
std::uint64_t SecondsOf(const Instant& time);
Instant FromSeconds(std::uint64_t seconds);

std::string ReportRecord(const Instant& time, std::uint32_t reportNumber);
std::string FinishRecord(const Instant& time);
// "S " for ProgramStart, "E " for any other type.
std::string AppRecord(LogMeasureEventType type, const Instant& time, std::uint32_t count,
                      const UStringRef<UTF8>& first, const UStringRef<UTF8>& second,
                      const Instant& start);

enum class Marker { Report, Finish, Start, End, Other };
// The kind of a line (without its ending) by its first two bytes.
Marker MarkerOf(ConstData line);

// The time of a line: its bytes after the marker up to the first comma read as a number; 0 (no
// time) when they are not one.
std::uint64_t TimeOf(ConstData line);
// The line's bytes after the comma that ends its time; empty when there is no comma.
ConstData AfterTime(ConstData line);
// The report number of a "> " line: the bytes after the first comma. False when they are not a
// number.
bool ReportNumberOf(ConstData line, std::uint32_t& number);

struct AppFields {
    std::uint32_t count = 0;
    std::uint64_t start = 0;
    ConstData first;
    ConstData second;
};

// Reads the fields of a program record from the bytes after its time (`rest`), for the program
// `fileName`: the record must end in the file name (without regard to ASCII case) right after a
// ",", "/" or "\". The string lengths are tried at every comma from the third on, so that the
// strings may hold commas; the second string must end the record. False when the record is
// not one of the program or does not parse.
bool ParseAppRecord(ConstData rest, ConstData fileName, AppFields& fields);

} // namespace MeasureLogRecords
