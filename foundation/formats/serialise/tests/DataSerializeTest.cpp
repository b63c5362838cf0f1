// The byte layout of every serialised type, and round trips through an in-memory reader and a
// reader that delivers a few bytes at a time.
#include "foundation/formats/serialise/DataSerialize.h"

#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/formats/serialise/tests/SerialTestSupport.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/UTF8Record.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <sys/mman.h>

namespace {

using SerialTest::Hex;
using SerialTest::ReadBack;
using SerialTest::Written;

// A value, the bytes it is written as, and a check that reading them gives the value back.
struct Layout {
    const char* name;
    std::function<std::string()> write;
    const char* bytes;
    std::function<bool(const std::string&)> readsBack;
};

template <class T>
Layout Case(const char* name, T value, const char* bytes) {
    return {name, [value] { return Written(value); }, bytes,
            [value](const std::string& b) { return ReadBack<T>(b) == value; }};
}

TEST(DataSerializeTest, FixedWidthValuesHaveTheirDocumentedBytes) {
    const Layout cases[] = {
        Case("unsigned 32", std::uint32_t{16909060}, "04 03 02 01"),
        Case("signed 32", std::int32_t{-2}, "FE FF FF FF"),
        Case("unsigned 16", std::uint16_t{0x0102}, "02 01"),
        Case("signed 64", std::int64_t{-1}, "FF FF FF FF FF FF FF FF"),
        Case("unsigned 64", std::uint64_t{0x0102030405060708}, "08 07 06 05 04 03 02 01"),
        Case("signed char", static_cast<signed char>(-128), "80"),
        Case("unsigned char", static_cast<unsigned char>(200), "C8"),
        Case("true", true, "01"),
        Case("false", false, "00"),
        Case("double", 1.0, "00 00 00 00 00 00 F0 3F"),
        Case("negative zero", -0.0, "00 00 00 00 00 00 00 80"),
        Case("month", Month::December, "0C"),
        Case("day of week", DayOfWeek::Saturday, "06"),
        Case("instant", Instant(-1), "FF FF FF FF FF FF FF FF"),
        Case("interval", TimeInterval::Second(), "40 42 0F 00 00 00 00 00"),
        Case("date", DateRecord(31, Month::December, 2024), "1F 0C E8 07 00 00"),
        Case("time of day", TimeOfDay(23, 59, 7), "17 3B 07"),
    };
    for (const Layout& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.write(), Hex(c.bytes));
        EXPECT_TRUE(c.readsBack(Hex(c.bytes)));
    }
}

TEST(DataSerializeTest, AnyNonZeroByteReadsAsTrue) {
    EXPECT_TRUE(ReadBack<bool>(Hex("7F")));
    EXPECT_FALSE(ReadBack<bool>(Hex("00"), true));
}

TEST(DataSerializeTest, DoublesKeepTheirExactBits) {
    const double values[] = {0.1 + 0.2, std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::max()};
    for (const double value : values)
        EXPECT_EQ(ReadBack<double>(Written(value)), value);
    EXPECT_TRUE(std::isnan(ReadBack<double>(Written(std::nan("")))));
}

TEST(DataSerializeTest, EnumerationsBeyondOneByteAreRefused) {
    std::string bytes;
    StringReceiver out(bytes);
    EXPECT_THROW(DataSerialize(out, static_cast<Month>(256)), RequiredValueWouldOverflow);
    EXPECT_TRUE(bytes.empty());
}

TEST(DataSerializeTest, TimeObjectsAreTheirMomentAndTheirZone) {
    // 2003-01-03 10:20:30 at -05:00 is 15:20:30 UTC.
    const TimeObject time(DateRecord(3, Month::January, 2003), TimeOfDay(10, 20, 30),
                          TimeZone(-5 * 3600));
    const std::string bytes = Written(time);
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 8), Written(Instant(time)));
    EXPECT_EQ(bytes.substr(8), Hex("B0 B9 FF FF"));

    const TimeObject back = ReadBack<TimeObject>(bytes);
    EXPECT_EQ(back.zone, time.zone);
    EXPECT_EQ(back.date, time.date);
    EXPECT_EQ(back.time, time.time);
}

TEST(DataSerializeTest, TextIsItsLengthAndItsBytes) {
    EXPECT_EQ(Written(U8("abc")), Hex("03 00 00 00 61 62 63"));
    EXPECT_EQ(Written(U8("")), Hex("00 00 00 00"));
    EXPECT_EQ(Written(CopiedUString<UTF8>(U8("abc"))), Hex("03 00 00 00 61 62 63"));
    const UStringRef<UTF8> abc = U8("abc");
    EXPECT_EQ(Written(UStringRef<UTF8>(abc.end(), abc.begin())), Hex("00 00 00 00"));

    AutoUString<UTF8> text;
    const std::string bytes = Hex("03 00 00 00 61 62 63");
    SerialTest::TricklingReader in(bytes);
    DataSerialize(in, text);
    EXPECT_EQ(std::string(text.begin(), text.end()), "abc");
}

TEST(DataSerializeTest, TheUTF8FileRecordIsADifferentLayout) {
    // The record of small state files counts the terminator and stores the count big-endian
    // between brackets; the serialised text does neither.
    std::string record;
    StringReceiver out(record);
    WriteUTF8File(U8("abc"), out);
    EXPECT_EQ(record, Hex("5B 00 00 00 04 5D 61 62 63 00"));
    EXPECT_NE(record, Written(U8("abc")));
}

TEST(DataSerializeTest, TextInEveryByteEncodingRoundTrips) {
    const std::string bytes = Written(EncodingCast<UStringRef<Local8Bit>>("caf\xC3\xA9"));
    AutoUString<Local8Bit> local = ReadBack<AutoUString<Local8Bit>>(bytes);
    EXPECT_EQ(std::string(local.begin(), local.end()), "caf\xC3\xA9");

    // The name of a character set is not written: the target keeps its own, even for empty text.
    const IANANamedTextEncoding latin("ISO-8859-15");
    for (const std::string& content : {std::string("\xA4 5"), std::string()}) {
        AutoUString<IANANamedTextEncoding> named(UStringBody<IANANamedTextEncoding>(latin, 0, 0));
        const std::string serial = Written(content);
        ConstDataReader reader{ConstData(serial)};
        DataSerialize(reader, named);
        EXPECT_EQ(MakeString(ConstData(named.begin(), named.SizeInUnits())), content);
        EXPECT_EQ(named.Encoding().Name(), latin.Name());
    }
}

TEST(DataSerializeTest, LongTextsAndStringsRoundTripAcrossReadSteps) {
    // Longer than several read steps, with every byte value.
    std::string content(300 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    const std::string bytes = Written(content);
    ASSERT_EQ(bytes.size(), 4 + content.size());
    EXPECT_EQ(bytes.substr(0, 4), Written(static_cast<std::uint32_t>(content.size())));
    EXPECT_EQ(ReadBack<std::string>(bytes, "old"), content);

    CopiedUString<UTF8> text;
    ConstDataReader in{ConstData(bytes)};
    DataSerialize(in, text);
    EXPECT_EQ(MakeString(ConstData(text.begin(), text.SizeInUnits())), content);
}

TEST(DataSerializeTest, StdStringsKeepNulBytes) {
    const std::string content("a\0b", 3);
    EXPECT_EQ(Written(content), Hex("03 00 00 00 61 00 62"));
    EXPECT_EQ(ReadBack<std::string>(Written(content), "previous"), content);
    EXPECT_EQ(ReadBack<std::string>(Hex("00 00 00 00"), "previous"), "");
}

TEST(DataSerializeTest, URLsAreTheirText) {
    const URL url(U8("http://example.com/a%20b?x=1"));
    EXPECT_EQ(Written(url), Written(url.UText()));
    const URL back = ReadBack<URL>(Written(url));
    EXPECT_EQ(SerialTest::Str(back.UText()), SerialTest::Str(url.UText()));
}

TEST(DataSerializeTest, VersionsDropTheirTrailingZeroParts) {
    EXPECT_EQ(Written(ManyVersion{1, 2, 0, 0}), Hex("02 01 00 00 00 02 00 00 00"));
    EXPECT_EQ(Written(ManyVersion()), Hex("00"));

    // Reading clears the parts that the serialised version does not have.
    ManyVersion stale{9, 9, 9, 9};
    EXPECT_EQ(ReadBack<ManyVersion>(Hex("02 01 00 00 00 02 00 00 00"), stale), (ManyVersion{1, 2}));

    ManyVersion full;
    for (std::size_t i = 0; i < ManyVersion::partCount; ++i)
        full[i] = static_cast<std::uint32_t>(0xFFFFFF00 + i);
    const std::string bytes = Written(full);
    EXPECT_EQ(bytes.size(), 1 + 4 * 128u);
    EXPECT_EQ(ReadBack<ManyVersion>(bytes), full);
}

TEST(DataSerializeTest, VersionsOfMoreThan128PartsAreRefused) {
    ManyVersionOfSize<129> wide;
    wide[128] = 1;
    std::string bytes;
    StringReceiver out(bytes);
    EXPECT_THROW(DataSerialize(out, wide.Ref()), RequiredValueWouldOverflow);
    EXPECT_TRUE(bytes.empty());
    // Zero parts beyond the 128th are dropped like any trailing zeros.
    ManyVersionOfSize<200> zeros{5};
    EXPECT_EQ(Written(zeros.Ref()), Hex("01 05 00 00 00"));
}

TEST(DataSerializeTest, RecordsAreTheirFieldsInOrder) {
    std::string bytes;
    StringReceiver out(bytes);
    DataSerialize(out, std::uint16_t{7});
    DataSerialize(out, U8("id"));
    DataSerialize(out, ManyVersion{3});
    DataSerialize(out, true);
    EXPECT_EQ(bytes, Hex("07 00  02 00 00 00 69 64  01 03 00 00 00  01"));

    SerialTest::TricklingReader in(bytes, 2);
    std::uint16_t number = 0;
    CopiedUString<UTF8> name;
    ManyVersion version;
    bool flag = false;
    DataSerialize(in, number);
    DataSerialize(in, name);
    DataSerialize(in, version);
    DataSerialize(in, flag);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(SerialTest::Str(name.Ref()), "id");
    EXPECT_EQ(version, ManyVersion{3});
    EXPECT_TRUE(flag);
    EXPECT_TRUE(in.Finished());
}

// Reserves address space that is never touched, so that a view can claim 4 GiB of text.
class ReservedSpace {
public:
    explicit ReservedSpace(std::size_t size) : size_(size) {
        start_ =
            ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    }
    ReservedSpace(const ReservedSpace&) = delete;
    ReservedSpace& operator=(const ReservedSpace&) = delete;
    ~ReservedSpace() {
        if (start_ != MAP_FAILED) ::munmap(start_, size_);
    }
    const std::uint8_t* Start() const { return static_cast<const std::uint8_t*>(start_); }
    bool Valid() const { return start_ != MAP_FAILED; }

private:
    void* start_;
    std::size_t size_;
};

TEST(DataSerializeTest, TextsTooLongForTheLengthFieldWriteNothing) {
    const std::size_t length = std::numeric_limits<std::uint32_t>::max();
    const ReservedSpace space(length);
    if (!space.Valid()) GTEST_SKIP() << "cannot reserve 4 GiB of address space";
    std::string bytes;
    StringReceiver out(bytes);
    // 4294967295 is the length that readers refuse, so it is never written.
    EXPECT_THROW(DataSerialize(out, UStringRef<UTF8>(space.Start(), space.Start() + length)),
                 RequiredValueWouldOverflow);
    EXPECT_TRUE(bytes.empty());
}

} // namespace
