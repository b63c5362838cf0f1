// Writing and reading the measure log's records.
#include "foundation/io/measurelog/MeasureLogRecords.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>
#include <vector>

namespace MeasureLogRecords {

namespace {

constexpr std::int64_t microsecondsPerSecond = 1000000;

std::string Decimal(std::uint64_t value) {
    return MakeAsciiDecimalNumeral64(value).CString();
}

// The string with CR and LF written as "?": the log's lines end only where its records do.
std::string LineSafe(const UStringRef<UTF8>& text) {
    std::string bytes = EncodingCast<std::string>(text);
    std::replace_if(
        bytes.begin(), bytes.end(), [](char c) { return c == '\r' || c == '\n'; }, '?');
    return bytes;
}

// The record of `body` in a buffer of `capacity` bytes: what does not fit before the line ending
// is cut off.
std::string Terminated(std::string body, std::size_t capacity) {
    if (body.size() > capacity - 2) body.resize(capacity - 2);
    return body + "\r\n";
}

template <class T>
bool ReadNumber(ConstData text, T& value) {
    return TryReadAsciiDecimalNumeral(text, value) == ReadNumeralResult::Success;
}

ConstData Slice(ConstData text, std::size_t from, std::size_t to) {
    return ConstData(text.begin() + from, text.begin() + to);
}

std::vector<std::size_t> CommasOf(ConstData text) {
    std::vector<std::size_t> commas;
    for (std::size_t i = 0; i < text.Size(); ++i)
        if (text.begin()[i] == ',') commas.push_back(i);
    return commas;
}

bool EndsWithFileName(ConstData rest, ConstData fileName) {
    if (rest.Size() <= fileName.Size()) return false;
    const std::size_t nameStart = rest.Size() - fileName.Size();
    const std::uint8_t before = rest.begin()[nameStart - 1];
    if (before != ',' && before != '/' && before != '\\') return false;
    return Ascii::EqualIgnoringCase(Slice(rest, nameStart, rest.Size()), fileName);
}

// The two strings when the first one's length ends at the comma `at`: L1 from the comma before,
// the first string behind `at` followed by a comma, L2 up to the next comma, and the second
// string behind it up to the end of `rest`.
bool StringsAt(ConstData rest, std::size_t previous, std::size_t at, AppFields& fields) {
    std::uint32_t firstLength = 0;
    if (!ReadNumber(Slice(rest, previous + 1, at), firstLength)) return false;
    const std::size_t firstStart = at + 1;
    if (firstLength > rest.Size() - firstStart) return false;
    const std::size_t firstEnd = firstStart + firstLength;
    if (firstEnd >= rest.Size() || rest.begin()[firstEnd] != ',') return false;
    const ConstData tail = Slice(rest, firstEnd + 1, rest.Size());
    const std::uint32_t comma = tail.PositionOf(std::uint8_t(','));
    if (comma == ConstData::notFound) return false;
    std::uint32_t secondLength = 0;
    if (!ReadNumber(Slice(tail, 0, comma), secondLength)) return false;
    if (secondLength != tail.Size() - comma - 1) return false;
    fields.first = Slice(rest, firstStart, firstEnd);
    fields.second = Slice(tail, comma + 1, tail.Size());
    return true;
}

} // namespace

std::uint64_t SecondsOf(const Instant& time) {
    const std::int64_t seconds = time.Microseconds() / microsecondsPerSecond;
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

Instant FromSeconds(std::uint64_t seconds) {
    const std::uint64_t largest = static_cast<std::uint64_t>(INT64_MAX / microsecondsPerSecond);
    return Instant(static_cast<std::int64_t>(std::min(seconds, largest)) * microsecondsPerSecond);
}

std::string ReportRecord(const Instant& time, std::uint32_t reportNumber) {
    return Terminated("> " + Decimal(SecondsOf(time)) + "," + Decimal(reportNumber),
                      markRecordCapacity);
}

std::string FinishRecord(const Instant& time) {
    return Terminated("F " + Decimal(SecondsOf(time)) + ",0", markRecordCapacity);
}

std::string AppRecord(LogMeasureEventType type, const Instant& time, std::uint32_t count,
                      const UStringRef<UTF8>& first, const UStringRef<UTF8>& second,
                      const Instant& start) {
    const std::string firstText = LineSafe(first);
    const std::string secondText = LineSafe(second);
    std::string body = type == LogMeasureEventType::ProgramStart ? "S " : "E ";
    body += Decimal(SecondsOf(time)) + "," + Decimal(count) + "," + Decimal(SecondsOf(start)) +
            "," + Decimal(firstText.size()) + "," + firstText + "," + Decimal(secondText.size()) +
            "," + secondText;
    return Terminated(std::move(body), appRecordCapacity);
}

Marker MarkerOf(ConstData line) {
    if (line.StartsWith(ConstData("> "))) return Marker::Report;
    if (line.StartsWith(ConstData("F "))) return Marker::Finish;
    if (line.StartsWith(ConstData("S "))) return Marker::Start;
    if (line.StartsWith(ConstData("E "))) return Marker::End;
    return Marker::Other;
}

std::uint64_t TimeOf(ConstData line) {
    if (line.Size() < 2) return 0;
    const ConstData afterMarker = Slice(line, 2, line.Size());
    const std::uint32_t comma = afterMarker.PositionOf(std::uint8_t(','));
    if (comma == ConstData::notFound) return 0;
    std::uint64_t seconds = 0;
    return ReadNumber(Slice(afterMarker, 0, comma), seconds) ? seconds : 0;
}

ConstData AfterTime(ConstData line) {
    const std::uint32_t comma = line.PositionOf(std::uint8_t(','));
    if (comma == ConstData::notFound) return ConstData();
    return Slice(line, comma + 1, line.Size());
}

bool ReportNumberOf(ConstData line, std::uint32_t& number) {
    if (line.PositionOf(std::uint8_t(',')) == ConstData::notFound) return false;
    return ReadNumber(AfterTime(line), number);
}

bool ParseAppRecord(ConstData rest, ConstData fileName, AppFields& fields) {
    if (!EndsWithFileName(rest, fileName)) return false;
    const std::vector<std::size_t> commas = CommasOf(rest);
    if (commas.size() < 4) return false;
    AppFields found;
    if (!ReadNumber(Slice(rest, 0, commas[0]), found.count)) return false;
    if (!ReadNumber(Slice(rest, commas[0] + 1, commas[1]), found.start)) return false;
    for (std::size_t k = 2; k < commas.size(); ++k) {
        if (StringsAt(rest, commas[k - 1], commas[k], found)) {
            fields = found;
            return true;
        }
    }
    return false;
}

} // namespace MeasureLogRecords
