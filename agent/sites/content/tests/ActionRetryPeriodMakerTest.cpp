// Tests of the retry-delay reader.
#include "agent/sites/content/ActionRetryPeriodMaker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::int64_t RetrySeconds(const std::string& text) {
    TimeInterval period(-1);
    ActionRetryPeriodMaker maker;
    StartReceiveAndEnd(maker(period), ConstData(std::string_view(text)));
    return period.Microseconds() / 1000000;
}

TEST(ActionRetryPeriodMakerTest, CountTimesExactUnitOtherwiseFifteenMinutes) {
    struct Case {
        std::string text;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {"2 HOURS", 7200},
        {"2 hours", 7200},
        {"1 hour", 3600},
        {"3 days", 259200},
        {"10 Minutes", 600},
        {"5 second", 5},
        {"2 weeks", 1209600},
        {" hours", 0},
        {"2hours", 900},
        {"2 hours ", 900},
        {"2  hours", 900},
        {"2 fortnights", 900},
        {"", 900},
        {"12", 900},
        {"4294967296 seconds", 0},
        {"4294967297 seconds", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetrySeconds(c.text), c.seconds) << '"' << c.text << '"';
}

TEST(ActionRetryPeriodMakerTest, BytesBeyondTheBufferAreDroppedAndPiecesJoin) {
    // 32 bytes of "0"s then " hours": the unit never reaches the buffer.
    EXPECT_EQ(RetrySeconds(std::string(32, '0') + "1 hours"), 900);
    TimeInterval period;
    ActionRetryPeriodMaker maker;
    DataReceiver& receiver = maker(period);
    receiver.Start();
    receiver.Receive(ConstData("3 H"));
    receiver.Receive(ConstData("ours"));
    receiver.ReceiveEnd();
    EXPECT_EQ(period.Microseconds(), 3 * 3600 * 1000000LL);
}

} // namespace
