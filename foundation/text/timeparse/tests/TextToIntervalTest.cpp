// The interval readers: the accepted forms, signs, fractions and truncation, clamping to the
// 64-bit range, malformed text, round trips through the interval writer, and the same results
// whatever the chunking of the text.
#include "foundation/text/timeparse/TextToInterval.h"

#include "foundation/text/timeparse/IntervalAutomaton.h"
#include "foundation/text/timeparse/IntervalLexer.h"
#include "foundation/text/timeparse/IntervalParser.h"
#include "foundation/text/timeparse/tests/TimeTestSupport.h"
#include "foundation/text/timetext/IntervalToText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

using namespace TimeParseTesting;

namespace {

constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t Microseconds(const std::string& text) {
    return TextToInterval(Bytes(text)).Microseconds();
}

} // namespace

TEST(TextToInterval, AcceptedForms) {
    // The expected values are sums of seconds: "1 day, 02:03:04" is 86400 + 7200 + 180 + 4 =
    // 93784. A leading sign covers the whole interval, so "- 1 day , 0:0:1" is -86401 seconds, not
    // -86399. Clock fields have no upper limit of 59 or 23 and may have fractions: "0.5:0.5:0.5"
    // is half an hour, half a minute and half a second.
    const struct {
        const char* text;
        std::int64_t microseconds;
    } cases[] = {
        {"1 day, 02:03:04", 93784 * kSecond},
        {"1 DAYS", 86400 * kSecond},
        {"3 days", 3 * 86400 * kSecond},
        {"2 Day", 2 * 86400 * kSecond},
        {"-0:00:30", -30 * kSecond},
        {"+1:00:00", 3600 * kSecond},
        {"1.5 days", 129600 * kSecond},
        {".5 day", 43200 * kSecond},
        {"3. days", 3 * 86400 * kSecond},
        {"0:90:00", 5400 * kSecond},
        {"48:00:00", 172800 * kSecond},
        {"1day,1:1:1", 90061 * kSecond},
        {"  - 1 day , 0:0:1  ", -86401 * kSecond},
        {"\t+\n2 days,\r0:0:0", 2 * 86400 * kSecond},
        {"0:0:0.000001", 1},
        {"0:0:0.0000005", 0},   // fractions of a microsecond are dropped
        {"-0:0:0.0000015", -1}, // towards zero
        {"-0:0:0", 0},
        {"0:0:1.25", 1250000},
        // Decimal fractions are inexact in binary: whole microseconds must not lose one.
        {"00:08:56.116235", 536116235},
        {"-00:01:04.887487", -64887487},
        {"0:0:0.000003", 3},
        {"0:0:0.0000029999", 2},
        {"0:0:0.9999999", 999999},
        {"0.5:0.5:0.5", (1800 + 30) * kSecond + 500000},
    };
    for (const auto& c : cases) {
        // Catching inside the loop names the text that failed and lets the remaining cases run.
        try {
            EXPECT_EQ(Microseconds(c.text), c.microseconds) << c.text;
        } catch (const DebuggableException& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
}

TEST(TextToInterval, ClampsToThe64BitRange) {
    // 10^11 days are 8.64 * 10^21 microseconds, far beyond the 64-bit limit of about 9.22 * 10^18.
    EXPECT_EQ(Microseconds("100000000000 days"), kMax);
    EXPECT_EQ(Microseconds("-100000000000 days"), kMin);
    EXPECT_EQ(Microseconds("9999999999999:0:0"), kMax);
    EXPECT_EQ(Microseconds(std::string(400, '9') + " days"), kMax); // infinity
    EXPECT_EQ(Microseconds("-" + std::string(400, '9') + ":0:0"), kMin);
    // The largest whole number of days that fits, so it must come back unclamped. The product is a
    // multiple of 2^13, which lets a double hold it exactly.
    EXPECT_EQ(Microseconds("106751991 days"), std::int64_t{106751991} * 86400 * kSecond);
}

TEST(TextToInterval, MalformedTextFails) {
    // The failure is compared by class name. Four numbers in a row still end as ParsingFailure;
    // the fifth overflows the value stack first and gives StackFull. The text with a NUL is built
    // with an explicit length, because a plain literal would stop at the NUL and leave the valid
    // "1 day".
    const struct {
        std::string text;
        const char* failure;
    } cases[] = {
        {"", "ParsingFailure"},
        {"   ", "ParsingFailure"},
        {"1 day 2:03:04", "ParsingFailure"},
        {"1:30", "ParsingFailure"},
        {"1 hour", "ParsingFailure"},
        {"1 hours", "ParsingFailure"},
        {"--1 day", "ParsingFailure"},
        {"+-1 day", "ParsingFailure"},
        {"1 day -", "ParsingFailure"},
        {"1", "ParsingFailure"},
        {"day", "ParsingFailure"},
        {"1 day,", "ParsingFailure"},
        {"1 day, 1:2", "ParsingFailure"},
        {"1 day, 2 days", "ParsingFailure"},
        {"1:2:3:4", "ParsingFailure"},
        {"1:2:3 days", "ParsingFailure"},
        {"1..5 days", "ParsingFailure"},
        {"1 day; 0:0:1", "ParsingFailure"},
        {"1 day, 0:0:1 x", "ParsingFailure"},
        {"1e5 days", "ParsingFailure"},
        {"1/2 day", "ParsingFailure"},
        {"\xd9\xa1 day", "ParsingFailure"},
        {std::string("1 day\0", 6), "ParsingFailure"},
        {"1 2 3 4", "ParsingFailure"},
        {"1 2 3 4 5", "StackFull"},
        {"1 1 1 1 1 1 1 1 1 1 day", "StackFull"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureOf([&] { TextToInterval(Bytes(c.text)); }), c.failure)
            << '"' << c.text << '"';
        // The Try reader must turn both kinds of failure into null, StackFull included.
        EXPECT_TRUE(TryTextToInterval(Bytes(c.text)).IsNull()) << '"' << c.text << '"';
    }
    // A reader that returned null for everything would pass the loop above, so one good text is
    // read as well.
    const NullOr<TimeInterval> read = TryTextToInterval(ConstData("-1 day"));
    ASSERT_FALSE(read.IsNull());
    EXPECT_EQ(read->Microseconds(), -86400 * kSecond);
}

namespace {

// The interval read back from the writer's text, minus the interval written.
std::int64_t RoundTripError(std::int64_t microseconds) {
    const auto text = IntervalToText(TimeInterval(microseconds));
    const NullOr<TimeInterval> read = TryTextToInterval(text.Bytes());
    if (read.IsNull()) {
        // The failure is recorded here; returning 0 keeps the caller's comparison from reporting
        // the same value a second time.
        ADD_FAILURE() << "unreadable: " << MakeString(text.Bytes());
        return 0;
    }
    // Unsigned subtraction wraps where the signed one could overflow, as with kMax read back for a
    // negative interval.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(read->Microseconds()) -
                                     static_cast<std::uint64_t>(microseconds));
}

void ExpectRoundTrip(std::int64_t microseconds) {
    EXPECT_EQ(RoundTripError(microseconds), 0)
        << MakeString(IntervalToText(TimeInterval(microseconds)).Bytes());
}

} // namespace

// Whatever the writer writes reads back to the same interval: to the microsecond below 2^51 µs
// (about 26 days, where the double the reader computes with still tells microseconds apart),
// whole seconds much further, the two extremes exactly, and everything else to within the
// precision of a double.
TEST(TextToInterval, RoundTripsThroughTheWriter) {
    constexpr std::int64_t kExact = std::int64_t{1} << 51;
    // kMax has no double of its own: the nearest is 2^63, one past the range, so its exact return
    // depends on the clamping. kMin is -2^63, which a double holds exactly.
    for (std::int64_t value :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, kSecond / 2, 86400 * kSecond,
          86400 * kSecond + 1, -(86400 * kSecond + 1), kExact, -kExact, kMax, kMin}) {
        ExpectRoundTrip(value);
    }
    // The fixed seed repeats the same values on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(93784);
    std::uniform_int_distribution<std::int64_t> exact(-kExact, kExact);
    // Intervals this short need their own range: `exact` would draw one only about once in two
    // million times.
    std::uniform_int_distribution<std::int64_t> small(-1000 * kSecond, 1000 * kSecond);
    // 2^38 seconds are about 2.7 * 10^17 microseconds, so the multiplication below cannot
    // overflow. A million is 2^6 * 15625, and up to 2^38 times 15625 stays under 2^53, so a double
    // holds each product exactly.
    std::uniform_int_distribution<std::int64_t> wholeSeconds(-(std::int64_t{1} << 38),
                                                             std::int64_t{1} << 38);
    std::uniform_int_distribution<std::int64_t> any(kMin, kMax);
    for (int i = 0; i < 20000; ++i) {
        ExpectRoundTrip(exact(random));
        ExpectRoundTrip(small(random));
        ExpectRoundTrip(wholeSeconds(random) * kSecond);
        const std::int64_t value = any(random);
        // The tolerance is the value's size times 2^-50, at least four steps between neighbouring
        // doubles: about 8192 microseconds near the ends of the range, and less than 1 below 2^50,
        // where only an exact result passes. Converting before fabs avoids negating kMin as an
        // integer, which would overflow.
        const double tolerance = std::ldexp(std::fabs(static_cast<double>(value)), -50);
        EXPECT_LE(std::fabs(static_cast<double>(RoundTripError(value))), tolerance) << value;
    }
}

namespace {

// Gives the microseconds as text, or the name of the failure, so that one string comparison covers
// good and malformed texts alike. The lexer feeds the parser, which drives the automaton; all
// three are new for each call, so no state passes from one reading to the next.
std::string ReadInChunks(const std::string& text, std::size_t chunkSize) {
    IntervalAutomaton automaton;
    IntervalParser parser(automaton);
    IntervalLexer lexer(parser);
    std::int64_t result = 0;
    const std::string failure = FailureOf([&] {
        FeedInChunks(lexer, text, chunkSize);
        // Reached only when feeding threw nothing; otherwise FailureOf returns the exception's
        // name and `result` is not used.
        result = automaton.Result().Microseconds();
    });
    return failure == "none" ? std::to_string(result) : failure;
}

} // namespace

TEST(TextToInterval, ByteByByteReadsAsWhole) {
    // Malformed texts are included because the failure, too, must not depend on where the chunks
    // end: "1 2 3 4 5" has to give the same name in each reading.
    for (const std::string text :
         {"1 day, 02:03:04", "-12.75 DAYS", "  +0:0:0.000001", "1 hours", "1 day 2:03:04",
          "1 2 3 4 5", "106751991 days, 04:00:54.775807", ".5.5 day"}) {
        const std::string whole = ReadInChunks(text, text.size());
        EXPECT_EQ(ReadInChunks(text, 1), whole) << text;
        // Chunks of three cut through words: "1 day, 02:03:04" arrives as "1 d", "ay,", " 02",
        // ":03", ":04", so the lexer must carry the unfinished "d" over to the next chunk.
        EXPECT_EQ(ReadInChunks(text, 3), whole) << text;
    }
    // The loop only shows that the readings agree with each other; this ties one of them to a
    // known value.
    EXPECT_EQ(ReadInChunks("1 day, 02:03:04", 1), std::to_string(93784 * kSecond));
}
