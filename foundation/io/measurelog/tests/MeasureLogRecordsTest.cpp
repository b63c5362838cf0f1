// The measure log's records: their exact text, the cut of an over-long record, strings that
// cannot break a line, and reading times, report numbers and program records, damaged ones
// included.
#include "foundation/io/measurelog/MeasureLogRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace MeasureLogRecords;

// The 999999 extra microseconds make the time fall just short of the next second. The expected
// texts show 1700000000, so the fraction is dropped; rounding to nearest would give 1700000001.
const Instant t(1700000000LL * 1000000 + 999999);
const Instant started(1600000000LL * 1000000);

// Copies by length, so the bytes need no terminator and an empty view gives an empty string.
std::string Text(ConstData bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

TEST(MeasureLogRecords, WritesTheRecordsExactly) {
    EXPECT_EQ(ReportRecord(t, 12), "> 1700000000,12\r\n");
    EXPECT_EQ(FinishRecord(t), "F 1700000000,0\r\n");
    // Each string follows its length in bytes, so the comma inside "v1,0" is not taken for a
    // separator: the 4 in front says where the version ends.
    EXPECT_EQ(
        AppRecord(LogMeasureEventType::ProgramStart, t, 2, U8("v1,0"), U8("/usr/bin/app"), started),
        "S 1700000000,2,1600000000,4,v1,0,12,/usr/bin/app\r\n");
    // An empty string keeps its place: length 0, then nothing between its two commas, which gives
    // "0,,3,app".
    EXPECT_EQ(AppRecord(LogMeasureEventType::ProgramEnd, t, 1, U8(""), U8("app"), started),
              "E 1700000000,1,1600000000,0,,3,app\r\n");
    // A time before the epoch, here minus 5 seconds, is written as 0 because the seconds are
    // unsigned.
    EXPECT_EQ(FinishRecord(Instant(-5000000)), "F 0,0\r\n");
}

TEST(MeasureLogRecords, StringsCannotEndTheRecordOrForgeAnother) {
    // Every CR and LF becomes one '?', byte for byte, so the lengths stay true: the path has 2 + 2
    // + 6 + 2 + 3 = 15 bytes before and after.
    const std::string record = AppRecord(LogMeasureEventType::ProgramStart, t, 1, U8("v\n"),
                                         U8("/x\r\n> 1,99\r\napp"), started);
    EXPECT_EQ(record, "S 1700000000,1,1600000000,2,v?,15,/x?"
                      "?> 1,99?"
                      "?app\r\n");
    // The first LF is also the last byte, so a reader that splits at LF sees a single record.
    EXPECT_EQ(record.find('\n'), record.size() - 1);
}

TEST(MeasureLogRecords, AnOverLongRecordIsCutButKeepsItsLineEnding) {
    const std::string version(5000, 'v');
    const std::string record =
        AppRecord(LogMeasureEventType::ProgramStart, t, 1, EncodingCast<UStringRef<UTF8>>(version),
                  U8("/bin/app"), started);
    // The capacity includes the CR and LF: the text gives way to them, not the other way round.
    EXPECT_EQ(record.size(), appRecordCapacity);
    EXPECT_EQ(record.substr(record.size() - 2), "\r\n");
    EXPECT_EQ(record.find('\n'), record.size() - 1);
    AppFields fields;
    // The parser takes what follows the time, without the line ending, so both are removed first.
    // A cut record must be refused as a whole and not give a shortened path.
    EXPECT_FALSE(ParseAppRecord(AfterTime(ConstData(record.substr(0, record.size() - 2))),
                                ConstData("app"), fields));
}

TEST(MeasureLogRecords, MarkersTimesAndReportNumbers) {
    EXPECT_EQ(MarkerOf(ConstData("> 1,2")), Marker::Report);
    EXPECT_EQ(MarkerOf(ConstData("F 1,0")), Marker::Finish);
    EXPECT_EQ(MarkerOf(ConstData("S 1,")), Marker::Start);
    EXPECT_EQ(MarkerOf(ConstData("E 1,")), Marker::End);
    // The space belongs to the marker: '>' directly followed by a digit is not a report.
    EXPECT_EQ(MarkerOf(ConstData(">1,2")), Marker::Other);
    EXPECT_EQ(MarkerOf(ConstData("")), Marker::Other);

    // A time counts only if it is all digits, fits 64 bits and is followed by a comma. Otherwise
    // the result is 0, as for "S 12", which could be a longer number broken off. The twenty nines
    // exceed the largest 64-bit value.
    const std::vector<std::pair<std::string, std::uint64_t>> times = {
        {"S 12,rest", 12}, {"> 7,1", 7}, {"S x,1", 0},  {"S 12", 0},
        {"> ,5", 0},       {"S", 0},     {"S -3,1", 0}, {"S 99999999999999999999,1", 0},
    };
    for (const auto& [line, seconds] : times)
        EXPECT_EQ(TimeOf(ConstData(line)), seconds) << line;

    // 77 appears in none of the inputs, so it shows whether a call wrote to the number. A failed
    // call must leave it alone.
    std::uint32_t number = 77;
    EXPECT_TRUE(ReportNumberOf(ConstData("> 5,42"), number));
    EXPECT_EQ(number, 42u);
    number = 77;
    // 4294967296 is 2^32, one more than a 32-bit number can hold; it must fail and not wrap to 0.
    for (const char* bad : {"> 5,", "> 5", "> 5,4x", "> 5,4294967296"}) {
        EXPECT_FALSE(ReportNumberOf(ConstData(std::string(bad)), number)) << bad;
        EXPECT_EQ(number, 77u);
    }
}

TEST(MeasureLogRecords, ProgramRecordsOfTheProgramOnly) {
    struct Case {
        std::string rest;
        std::string name;
        bool parses;
        std::string first;
        std::string second;
    };
    // The name must match the end of the path, ignoring case, and begin at the path's start or
    // after a slash or backslash: "bin/app" matches "/usr/bin/app", "pp" does not. The lengths
    // must fit exactly. That path has 12 bytes, so 13 runs past the end and 11 leaves a byte over;
    // both are refused.
    const std::vector<Case> cases = {
        {"2,1600,4,v1.0,12,/usr/bin/app", "app", true, "v1.0", "/usr/bin/app"},
        {"2,1600,4,v1.0,12,/usr/bin/APP", "aPp", true, "v1.0", "/usr/bin/APP"},
        {"2,1600,4,v1.0,3,app", "app", true, "v1.0", "app"},
        {"2,1600,4,v1.0,10,C:\\dir\\app", "app", true, "v1.0", "C:\\dir\\app"},
        {"2,1600,3,a,b,8,/a,b/app", "app", true, "a,b", "/a,b/app"},
        {"2,1600,0,,4,/app", "app", true, "", "/app"},
        {"2,1600,4,v1.0,12,/usr/bin/app", "pp", false, "", ""},
        {"2,1600,4,v1.0,12,/usr/bin/app", "bin/app", true, "v1.0", "/usr/bin/app"},
        {"2,1600,4,v1.0,13,/usr/bin/app", "app", false, "", ""},
        {"2,1600,4,v1.0,11,/usr/bin/app", "app", false, "", ""},
        {"2,1600,9,v1.0,12,/usr/bin/app", "app", false, "", ""},
        {"x,1600,4,v1.0,12,/usr/bin/app", "app", false, "", ""},
        {"2,16x0,4,v1.0,12,/usr/bin/app", "app", false, "", ""},
        {"2,1600,/app", "app", false, "", ""},
        {"app", "app", false, "", ""},
        {"/app", "app", false, "", ""},
        {"", "app", false, "", ""},
        {"2,1600,99999999999,v,4,/app", "app", false, "", ""},
    };
    for (const Case& c : cases) {
        AppFields fields;
        // An assertion that stops the test, since the fields checked below mean something only
        // after a successful parse.
        ASSERT_EQ(ParseAppRecord(ConstData(c.rest), ConstData(c.name), fields), c.parses)
            << c.rest << " / " << c.name;
        if (!c.parses) continue;
        EXPECT_EQ(fields.count, 2u);
        EXPECT_EQ(fields.start, 1600u);
        EXPECT_EQ(Text(fields.first), c.first);
        EXPECT_EQ(Text(fields.second), c.second);
    }
}

TEST(MeasureLogRecords, SecondsRoundTowardZero) {
    EXPECT_EQ(SecondsOf(Instant(2999999)), 2u);
    // Cutting off the fraction alone would give -2; negative times become 0 instead.
    EXPECT_EQ(SecondsOf(Instant(-2999999)), 0u);
    EXPECT_EQ(FromSeconds(3).Microseconds(), 3000000);
    // UINT64_MAX seconds do not fit in signed 64-bit microseconds. Plain wrapping multiplication
    // would give -1000000, a time before the epoch, so the result must stay positive.
    EXPECT_GT(FromSeconds(UINT64_MAX).Microseconds(), 0);
}

} // namespace
