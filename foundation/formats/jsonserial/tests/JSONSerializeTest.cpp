// Typed JSON of the basic types, integers, optional values, containers and records: the JSON
// form each is written in, reading it back, and the errors of reading the wrong kind.
#include "foundation/formats/jsonserial/JSONSerialize.h"

#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeOfDay.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/formats/jsonserial/tests/TypedJSONTestSupport.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/timeparse/TimeTextErrors.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace TypedJSONTest;

// Reads a T from the document `text`, starting from `value`.
template <class T>
T Read(const std::string& text, T value = T()) {
    JSONSerialize(Parse(text), value);
    return value;
}

TEST(JSONSerializeTest, BasicTypesHaveTheirJSONForms) {
    EXPECT_EQ(WrittenValue(true), "true");
    EXPECT_EQ(WrittenValue(std::int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
    EXPECT_EQ(WrittenValue(std::uint32_t{4294967295}), "4294967295");
    EXPECT_EQ(WrittenValue(U8("a\"b")), "\"a\\\"b\"");
    EXPECT_EQ(WrittenValue(CopiedUString<UTF8>(U8("x"))), "\"x\"");
    EXPECT_EQ(WrittenValue(SharedUString<UTF8>(U8("y"))), "\"y\"");
    EXPECT_EQ(WrittenValue(URL(U8("http://h/p?q"))), "\"http:\\u002f\\u002fh\\u002fp?q\"");
    EXPECT_EQ(WrittenValue(ManyVersion{1, 0, 3}), "\"1,0,3\"");
    EXPECT_EQ(WrittenValue(USAsciiStringOfCapacity<31>(ConstData("abc"))), "\"abc\"");
    EXPECT_EQ(WrittenValue(NullOr<std::int64_t>()), "null");
    EXPECT_EQ(WrittenValue(NullOr<std::int64_t>(5)), "5");
    EXPECT_EQ(WrittenValue(std::vector<bool>{true, false}), "[true,false]");
}

TEST(JSONSerializeTest, InstantsAreWrittenAsPlainIntegers) {
    const Instant at(1700000000123456);
    EXPECT_EQ(WrittenValue(at), "1700000000123456");
    EXPECT_EQ(Read<Instant>("-5"), Instant(-5));
    EXPECT_THROW(Read<Instant>("\"1700000000123456\""), JSONTypeMismatch);
}

TEST(JSONSerializeTest, TimeObjectsAreTheirMailHeaderText) {
    const TimeObject time(DateRecord(3, Month::January, 2003), TimeOfDay(10, 20, 30),
                          TimeZone(-5 * 3600));
    const std::string text = WrittenValue(time);
    EXPECT_EQ(text, "\"Fri, 03 Jan 2003 10:20:30 -0500\"");
    const TimeObject back = Read<TimeObject>(text);
    EXPECT_EQ(back, time);
    EXPECT_EQ(back.zone, time.zone);
    EXPECT_THROW(Read<TimeObject>("\"Fri, 03 Jan 2003 10:20:30\""), NoTimeZone);
}

TEST(JSONSerializeTest, TextsRoundTrip) {
    const std::string text = WrittenValue(U8("caf\xC3\xA9 \t/'"));
    EXPECT_EQ(Str(Read<CopiedUString<UTF8>>(text).Ref()), "caf\xC3\xA9 \t/'");
    AutoUString<UTF8> owned;
    JSONSerialize(Parse(text), owned);
    EXPECT_EQ(Str(owned.Ref()), "caf\xC3\xA9 \t/'");

    // A shared text read from JSON has a body of its own.
    SharedUString<UTF8> first(
        U8("old text that is longer than sixty-four bytes, so on the heap.."));
    SharedUString<UTF8> second = first;
    JSONSerialize(Parse("\"new\""), second);
    EXPECT_EQ(Str(second.Ref()), "new");
    EXPECT_EQ(Str(first.Ref()), "old text that is longer than sixty-four bytes, so on the heap..");
}

TEST(JSONSerializeTest, LocalTextStringsAreTranscodedAndEndAtTheirFirstNul) {
    const Testing::ScopedLocale utf8("C.UTF-8");
    if (!utf8.Active()) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(WrittenValue(std::string("d\xC3\xA9j\xC3\xA0")), "\"d\xC3\xA9j\xC3\xA0\"");
    EXPECT_EQ(Read<std::string>("\"d\xC3\xA9j\xC3\xA0\""), "d\xC3\xA9j\xC3\xA0");
    EXPECT_EQ(Read<std::string>("\"a\\u0000b\"", "old"), "a");
}

TEST(JSONSerializeTest, TextTheLocalCodePageCannotHoldIsAnError) {
    const Testing::ScopedLocale ascii("C");
    ASSERT_TRUE(ascii.Active());
    std::string local = "kept";
    EXPECT_THROW(JSONSerialize(Parse("\"d\xC3\xA9j\xC3\xA0\""), local), DebuggableException);
    EXPECT_EQ(local, "kept");
    EXPECT_EQ(Read<std::string>("\"plain\""), "plain");
}

TEST(JSONSerializeTest, FileLocationsNameTheSamePathWhenReadBack) {
    const FileLocation location(U8("/var/opt/caf\xC3\xA9/file.txt"));
    const std::string text = WrittenValue(location);
    EXPECT_EQ(text, "\"\\u002fvar\\u002fopt\\u002fcaf\xC3\xA9\\u002ffile.txt\"");
    const FileLocation back = Read<FileLocation>(text);
    EXPECT_EQ(back, location);
    EXPECT_EQ(Str(back.PathRef()), "/var/opt/caf\xC3\xA9/file.txt");
}

TEST(JSONSerializeTest, VersionsAndURLsReadBackFromTheirText) {
    EXPECT_EQ(Read<ManyVersion>("\"1,0,3\"", ManyVersion{9, 9, 9, 9}), (ManyVersion{1, 0, 3}));
    EXPECT_EQ(Str(Read<URL>("\"http://h/p\"").UText()), "http://h/p");
    EXPECT_THROW(Read<ManyVersion>("[1,2]"), JSONTypeMismatch);
}

// Reading an unsigned 32-bit integer: the value, or the error and the target unchanged.
TEST(JSONSerializeTest, IntegersOutsideTheTargetRangeAreRefused) {
    struct Case {
        const char* json;
        const char* error; // nullptr: the value is read
    } const cases[] = {
        {"4294967295", nullptr},
        {"0", nullptr},
        {"-1", "NumeralTooLarge"},
        {"4294967296", "NumeralTooLarge"},
        {"-9223372036854775808", "NumeralTooLarge"},
        {"18446744073709551615", "JSONTypeMismatch"},
        {"1.0", "JSONTypeMismatch"},
        {"1e3", "JSONTypeMismatch"},
        {"\"7\"", "JSONTypeMismatch"},
        {"true", "JSONTypeMismatch"},
        {"null", "JSONTypeMismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::uint32_t value = 77;
        try {
            JSONSerialize(Parse(c.json), value);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(std::to_string(value), c.json);
        } catch (const DebuggableException& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.error);
            EXPECT_EQ(value, 77u);
        }
    }
    EXPECT_EQ(Read<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Read<std::int16_t>("-32768"), -32768);
    EXPECT_THROW(Read<std::int16_t>("32768"), NumeralTooLarge);
}

TEST(JSONSerializeTest, BoolsAreOnlyTrueAndFalse) {
    EXPECT_TRUE(Read<bool>("true"));
    EXPECT_FALSE(Read<bool>("false", true));
    EXPECT_THROW(Read<bool>("\"true\""), JSONTypeMismatch);
    EXPECT_THROW(Read<bool>("1"), JSONTypeMismatch);
}

TEST(JSONSerializeTest, OptionalValuesReadNullAsEmpty) {
    NullOr<CopiedUString<UTF8>> note(CopiedUString<UTF8>(U8("old")));
    JSONSerialize(Parse("null"), note);
    EXPECT_TRUE(note.IsNull());
    JSONSerialize(Parse("\"new\""), note);
    ASSERT_FALSE(note.IsNull());
    EXPECT_EQ(Str(note->Ref()), "new");
    EXPECT_THROW(JSONSerialize(Parse("5"), note), JSONTypeMismatch);
    EXPECT_EQ(Str(note->Ref()), "new");
}

TEST(JSONSerializeTest, ContainersKeepTheirElementsInFront) {
    std::vector<std::int64_t> numbers{7, 8};
    JSONSerialize(Parse("[1,2,3]"), numbers);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{7, 8, 1, 2, 3}));

    // An element that cannot be read leaves the container as it was.
    EXPECT_THROW(JSONSerialize(Parse("[4,\"five\",6]"), numbers), JSONTypeMismatch);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{7, 8, 1, 2, 3}));
    EXPECT_THROW(JSONSerialize(Parse("{\"a\":1}"), numbers), JSONTypeMismatch);

    std::set<std::int64_t> unique{5};
    JSONSerialize(Parse("[3,5,1,3]"), unique);
    EXPECT_EQ(unique, (std::set<std::int64_t>{1, 3, 5}));
    EXPECT_EQ(WrittenValue(unique), "[1,3,5]");

    std::vector<std::vector<bool>> nested;
    JSONSerialize(Parse("[[true],[],[false,true]]"), nested);
    EXPECT_EQ(nested, (std::vector<std::vector<bool>>{{true}, {}, {false, true}}));
}

Download SampleDownload() {
    Download download;
    download.name = U8("agent");
    download.url = URL(U8("http://example.com/agent.pkg"));
    download.size = 4000000000u;
    download.verified = true;
    download.chunks = {1, -2};
    download.mirrors.insert(CopiedUString<UTF8>(U8("b")));
    download.mirrors.insert(CopiedUString<UTF8>(U8("a")));
    return download;
}

TEST(JSONSerializeTest, RecordsWriteAndReadThroughOneTemplate) {
    const Download download = SampleDownload();
    const std::string text = WrittenValue(download);
    EXPECT_EQ(text,
              "{\"name\":\"agent\",\"url\":\"http:\\u002f\\u002fexample.com\\u002fagent.pkg\","
              "\"size\":4000000000,\"verified\":true,\"note\":null,\"chunks\":[1,-2],"
              "\"mirrors\":[\"a\",\"b\"]}");

    Download back;
    JSONSerialize(Parse(text), back);
    EXPECT_EQ(Str(back.name.Ref()), "agent");
    EXPECT_EQ(Str(back.url.UText()), "http://example.com/agent.pkg");
    EXPECT_EQ(back.size, 4000000000u);
    EXPECT_TRUE(back.verified);
    EXPECT_TRUE(back.note.IsNull());
    EXPECT_EQ(back.chunks, download.chunks);
    EXPECT_EQ(back.mirrors.size(), 2u);
    EXPECT_EQ(WrittenValue(back), text);
}

TEST(JSONSerializeTest, ArraysOfRecordsAreRead) {
    const std::vector<Download> downloads{SampleDownload(), SampleDownload()};
    const std::string text = WrittenValue(downloads);
    std::vector<Download> back;
    JSONSerialize(Parse(text), back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(WrittenValue(back), text);
}

TEST(JSONSerializeTest, MembersAreFoundByTheirExactBytes) {
    const SharingPtr<JSONValue> object = Parse("{\"Size\":1,\"size\":2}");
    std::int64_t size = 0;
    JSONSerialize(object, "size", size);
    EXPECT_EQ(size, 2);
    JSONSerialize(object, U8("Size"), size);
    EXPECT_EQ(size, 1);
    EXPECT_THROW(JSONSerialize(object, "SIZE", size), NoSuchJSONValue);
    EXPECT_THROW(JSONSerialize(Parse("[1]"), "size", size), JSONTypeMismatch);
}

TEST(JSONSerializeTest, BeginObjectRefusesOtherKindsBeforeAnyMemberIsRead) {
    EXPECT_NO_THROW(BeginObject(Parse("{}")));
    EXPECT_THROW(BeginObject(Parse("[{\"name\":\"x\"}]")), JSONTypeMismatch);
    EXPECT_THROW(BeginObject(SharingPtr<JSONValue>()), JSONTypeMismatch);

    Download download;
    download.name = U8("kept");
    EXPECT_THROW(JSONSerialize(Parse("[{\"name\":\"x\"}]"), download), JSONTypeMismatch);
    EXPECT_EQ(Str(download.name.Ref()), "kept");
}

// A failing member keeps its old value; the members before it have their new ones.
TEST(JSONSerializeTest, AFailedRecordKeepsTheMembersReadBeforeTheFailure) {
    Download download;
    download.name = U8("old");
    download.size = 1;
    EXPECT_THROW(JSONSerialize(Parse("{\"name\":\"new\",\"url\":\"u\",\"size\":-3}"), download),
                 NumeralTooLarge);
    EXPECT_EQ(Str(download.name.Ref()), "new");
    EXPECT_EQ(Str(download.url.UText()), "u");
    EXPECT_EQ(download.size, 1u);
}

} // namespace
