// Truncated and corrupt serialised data: every failure is NoMoreData or the documented error,
// never a crash, and a corrupt length never makes a reader allocate more than the input holds.
#include "foundation/formats/serialise/DataSerialize.h"

#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/formats/serialise/tests/AllocationProbe.h"
#include "foundation/formats/serialise/tests/SerialTestSupport.h"
#include "foundation/formats/url/URL.h"
#include "foundation/text/strings/CopiedUString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using SerialTest::Hex;
using SerialTest::TricklingReader;
using SerialTest::Written;

// One field of every serialised type, in a fixed order.
std::string SampleRecord() {
    std::string bytes;
    StringReceiver out(bytes);
    DataSerialize(out, true);
    DataSerialize(out, std::uint16_t{443});
    DataSerialize(out, std::int32_t{-7});
    DataSerialize(out, std::uint32_t{100000});
    DataSerialize(out, std::int64_t{-5000000000});
    DataSerialize(out, 2.5);
    DataSerialize(out, Instant(1700000000000000));
    DataSerialize(out, TimeInterval::Minute());
    DataSerialize(out, TimeObject(Instant(1700000000000000), TimeZone(3600)));
    DataSerialize(out, DateRecord(29, Month::February, 2024));
    DataSerialize(out, TimeOfDay(12, 0, 1));
    DataSerialize(out, DayOfWeek::Monday);
    DataSerialize(out, U8("name"));
    DataSerialize(out, std::string("bl\0b", 4));
    DataSerialize(out, URL(U8("http://a/b")));
    DataSerialize(out, ManyVersion{1, 0, 3});
    return bytes;
}

void ReadSampleRecord(DataReader& in) {
    bool flag;
    std::uint16_t port;
    std::int32_t offset;
    std::uint32_t count;
    std::int64_t big;
    double ratio;
    Instant at;
    TimeInterval interval;
    TimeObject time;
    DateRecord date;
    TimeOfDay clock;
    DayOfWeek day;
    CopiedUString<UTF8> name;
    std::string blob;
    URL url;
    ManyVersion version;
    DataSerialize(in, flag);
    DataSerialize(in, port);
    DataSerialize(in, offset);
    DataSerialize(in, count);
    DataSerialize(in, big);
    DataSerialize(in, ratio);
    DataSerialize(in, at);
    DataSerialize(in, interval);
    DataSerialize(in, time);
    DataSerialize(in, date);
    DataSerialize(in, clock);
    DataSerialize(in, day);
    DataSerialize(in, name);
    DataSerialize(in, blob);
    DataSerialize(in, url);
    DataSerialize(in, version);
}

TEST(MalformedSerialDataTest, EveryTruncationThrowsNoMoreData) {
    const std::string record = SampleRecord();
    for (std::size_t length = 0; length < record.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string prefix = record.substr(0, length);
        ConstDataReader whole{ConstData(prefix)};
        EXPECT_THROW(ReadSampleRecord(whole), NoMoreData);
        TricklingReader trickling(prefix);
        EXPECT_THROW(ReadSampleRecord(trickling), NoMoreData);
    }
    ConstDataReader complete{ConstData(record)};
    EXPECT_NO_THROW(ReadSampleRecord(complete));
    EXPECT_TRUE(complete.Finished());
}

// Replaces each byte of the record in turn by each of a few values. Whatever a length or count
// becomes, reading ends in success or a documented error, and no read asks for more than a first
// step of bytes from this small input.
TEST(MalformedSerialDataTest, CorruptBytesGiveDocumentedErrorsOnly) {
    const std::string record = SampleRecord();
    for (std::size_t position = 0; position < record.size(); ++position) {
        for (const char value : {'\x00', '\x7F', '\x80', '\xFE', '\xFF'}) {
            SCOPED_TRACE(testing::Message() << "byte " << position << " = " << int(value));
            std::string corrupt = record;
            corrupt[position] = value;
            TricklingReader in(corrupt, 64);
            try {
                ReadSampleRecord(in);
            } catch (const NoMoreData&) {
            } catch (const RequiredValueWouldOverflow&) {
            }
            EXPECT_LE(in.largestRequest, 64u * 1024);
        }
    }
}

struct CorruptCase {
    const char* name;
    const char* bytes;
    std::function<void(DataReader&)> read;
    enum { MoreData, Overflow } error;
};

template <class T>
std::function<void(DataReader&)> Reading() {
    return [](DataReader& in) {
        T value{};
        DataSerialize(in, value);
    };
}

TEST(MalformedSerialDataTest, CorruptLengthsAndCountsGiveTheirErrors) {
    const CorruptCase cases[] = {
        {"empty input, integer", "", Reading<std::uint32_t>(), CorruptCase::MoreData},
        {"three bytes of four", "01 02 03", Reading<std::int32_t>(), CorruptCase::MoreData},
        {"empty input, bool", "", Reading<bool>(), CorruptCase::MoreData},
        {"half a double", "00 00 00 00", Reading<double>(), CorruptCase::MoreData},
        {"time object without zone", "00 00 00 00 00 00 00 00 00 00", Reading<TimeObject>(),
         CorruptCase::MoreData},
        {"date without year", "01 01 E8", Reading<DateRecord>(), CorruptCase::MoreData},
        {"text length without text", "05 00 00 00 61 62", Reading<CopiedUString<UTF8>>(),
         CorruptCase::MoreData},
        {"text length of 4294967294", "FE FF FF FF 61 62 63", Reading<CopiedUString<UTF8>>(),
         CorruptCase::MoreData},
        {"text length of 4294967295", "FF FF FF FF 61 62 63", Reading<CopiedUString<UTF8>>(),
         CorruptCase::Overflow},
        {"length cut short", "03 00", Reading<CopiedUString<UTF8>>(), CorruptCase::MoreData},
        {"string length of 4294967295", "FF FF FF FF 61", Reading<std::string>(),
         CorruptCase::MoreData},
        {"URL length beyond its text", "10 00 00 00 68 74 74 70", Reading<URL>(),
         CorruptCase::MoreData},
        {"version count 129", "81", Reading<ManyVersion>(), CorruptCase::Overflow},
        {"version count 255", "FF 01 00 00 00", Reading<ManyVersion>(), CorruptCase::Overflow},
        {"version parts missing", "02 01 00 00 00", Reading<ManyVersion>(), CorruptCase::MoreData},
        {"version part cut", "01 01 00", Reading<ManyVersion>(), CorruptCase::MoreData},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Hex(c.bytes);
        ConstDataReader whole{ConstData(bytes)};
        TricklingReader trickling(bytes, 1);
        if (c.error == CorruptCase::Overflow) {
            EXPECT_THROW(c.read(whole), RequiredValueWouldOverflow);
            EXPECT_THROW(c.read(trickling), RequiredValueWouldOverflow);
        } else {
            EXPECT_THROW(c.read(whole), NoMoreData);
            EXPECT_THROW(c.read(trickling), NoMoreData);
        }
    }
}

TEST(MalformedSerialDataTest, FailedTextReadsLeaveTheTargetUnchanged) {
    const std::string bytes = Hex("09 00 00 00 61 62 63");
    CopiedUString<UTF8> text(U8("kept"));
    ConstDataReader textIn{ConstData(bytes)};
    EXPECT_THROW(DataSerialize(textIn, text), NoMoreData);
    EXPECT_EQ(SerialTest::Str(text.Ref()), "kept");

    std::string blob = "kept";
    TricklingReader blobIn(bytes);
    EXPECT_THROW(DataSerialize(blobIn, blob), NoMoreData);
    EXPECT_EQ(blob, "kept");
}

// A length that claims 4 GiB in front of a short input: memory follows the bytes that arrive.
TEST(MalformedSerialDataTest, HugeDeclaredLengthsAllocateOnlyWhatArrives) {
    for (const std::size_t delivered : {std::size_t{10}, std::size_t{200 * 1024}}) {
        SCOPED_TRACE(delivered);
        const std::string bytes = Hex("FE FF FF FF") + std::string(delivered, 'x');
        const std::size_t bound = 2 * delivered + 64 * 1024;

        const std::size_t forText = AllocationProbe::LargestDuring([&] {
            TricklingReader in(bytes, 4096);
            CopiedUString<UTF8> text;
            EXPECT_THROW(DataSerialize(in, text), NoMoreData);
        });
        EXPECT_LE(forText, bound);

        const std::size_t forString = AllocationProbe::LargestDuring([&] {
            ConstDataReader in{ConstData(bytes)};
            std::string blob;
            EXPECT_THROW(DataSerialize(in, blob), NoMoreData);
        });
        EXPECT_LE(forString, bound);
    }
}

// Extreme moments and zone offsets, as a corrupt time object may carry, are read without
// overflow.
TEST(MalformedSerialDataTest, ExtremeTimeObjectsAreReadWithoutOverflow) {
    const char* const cases[] = {
        "00 00 00 00 00 00 00 80  00 00 00 80",
        "FF FF FF FF FF FF FF 7F  FF FF FF 7F",
        "FF FF FF FF FF FF FF FF  FF FF FF FF",
    };
    for (const char* bytes : cases) {
        SCOPED_TRACE(bytes);
        const std::string input = Hex(bytes);
        ConstDataReader in{ConstData(input)};
        TimeObject time;
        EXPECT_NO_THROW(DataSerialize(in, time));
    }
}

} // namespace
