// Retry timers driven by an injected clock and random source (the lowest and highest random
// values bound each delay), and the schedule's stored form and repeat table.
#include "agent/sites/RetryTimer.h"
#include "agent/sites/SiteSchedule.h"

#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/DataReceiver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

constexpr TimeInterval Seconds(std::int64_t s) {
    return TimeInterval(s * 1000000);
}

const Instant t0(1700000000LL * 1000000);

// The random sources at the ends of their range, and one that fails.
const std::uint32_t randomEnds[] = {0, 0xFFFFFFFFu};

RetryTimer Timer(TimeInterval min, TimeInterval max, TimeInterval interval, std::uint32_t r,
                 Instant* now = nullptr) {
    RetryTimer::Clock clock;
    if (now != nullptr) clock = [now] { return *now; };
    return RetryTimer(min, max, interval, Instant::First(), Instant::First(), clock,
                      [r] { return r; });
}

TEST(RetryTimer, DelaysStayInTheirRanges) {
    for (const std::uint32_t r : randomEnds) {
        RetryTimer timer = Timer(Seconds(60), Seconds(3600), Seconds(86400), r);
        timer.MarkFailure(t0);
        EXPECT_GE(timer.NextTry() - t0, Seconds(60));
        EXPECT_LT(timer.NextTry() - t0, Seconds(90));
        timer.MarkFailure(t0 + Seconds(80));
        EXPECT_GE(timer.NextTry() - (t0 + Seconds(80)), Seconds(100));
        EXPECT_LT(timer.NextTry() - (t0 + Seconds(80)), Seconds(140));

        EXPECT_EQ(timer.DelayAfterSubsequentFailure(Seconds(2880)), Seconds(3600));
        EXPECT_GE(timer.DelayAfterSubsequentFailure(Seconds(2100)), Seconds(2625));
        EXPECT_LT(timer.DelayAfterSubsequentFailure(Seconds(2100)), Seconds(3600));

        const RetryTimer narrow = Timer(Seconds(60), Seconds(70), Seconds(86400), r);
        EXPECT_GE(narrow.DelayAfterFirstFailure(), Seconds(60));
        EXPECT_LT(narrow.DelayAfterFirstFailure(), Seconds(70));

        const RetryTimer daily = Timer(Seconds(60), Seconds(3600), Seconds(16 * 3600), r);
        EXPECT_GT(daily.DelayAfterSuccess(), Seconds(15 * 3600));
        EXPECT_LE(daily.DelayAfterSuccess(), Seconds(16 * 3600));
    }
}

TEST(RetryTimer, MarkingInThePast) {
    RetryTimer timer = Timer(Seconds(60), Seconds(3600), Seconds(86400), 0);
    timer.MarkFailure(t0);
    const Instant next = timer.NextTry();
    timer.MarkFailure(t0 - Seconds(1));
    EXPECT_EQ(timer.NextTry(), next);
    EXPECT_EQ(timer.LastAttempt(), t0);

    timer.MarkSuccess(t0 - Seconds(5));
    EXPECT_EQ(timer.LastSuccess(), t0 - Seconds(5));
    EXPECT_EQ(timer.NextTry(), next);
    EXPECT_TRUE(timer.IsFailing());

    timer.MarkSuccess(t0 + Seconds(5));
    EXPECT_FALSE(timer.IsFailing());
    EXPECT_EQ(timer.NextTry(), t0 + Seconds(5) + Seconds(86400));
}

TEST(RetryTimer, ClockSetBack) {
    Instant now = t0;
    RetryTimer timer = Timer(Seconds(60), Seconds(3600), Seconds(86400), 0x80000000u, &now);
    timer.MarkFailure(t0);
    timer.MarkFailure(t0 + Seconds(100));
    now = t0 - Seconds(3600);
    timer.ValidateNextTry();
    EXPECT_EQ(timer.LastAttempt(), Instant::First());
    EXPECT_EQ(timer.LastSuccess(), Instant::First());
    EXPECT_GE(timer.NextTry(), now);
    EXPECT_LT(timer.NextTry(), now + Seconds(60));
}

TEST(RetryTimer, FailingRandomSourceFallsBack) {
    const RetryTimer timer(
        Seconds(60), Seconds(3600), Seconds(86400), Instant::First(), Instant::First(),
        [] { return t0; }, []() -> std::uint32_t { throw std::runtime_error("no entropy"); });
    const TimeInterval delay = timer.DelayAfterFirstFailure();
    EXPECT_GE(delay, Seconds(60));
    EXPECT_LT(delay, Seconds(90));
}

TEST(RetryTimer, NewLimits) {
    RetryTimer timer = Timer(Seconds(60), Seconds(3600), Seconds(86400), 0);
    timer.MarkSuccess(t0);
    timer.SetRetryTimes(Seconds(60), Seconds(3600), Seconds(3600));
    EXPECT_EQ(timer.NextTry(), t0 + Seconds(3600));
    timer.MarkFailure(t0 + Seconds(10));
    timer.SetRetryTimes(Seconds(600), Seconds(3600), Seconds(3600));
    EXPECT_EQ(timer.NextTry(), t0 + Seconds(10) + Seconds(600));
}

TEST(SiteSchedule, RepeatTable) {
    const struct {
        const char* description;
        std::uint32_t seconds;
    } descriptions[] = {{"Hours", 3600},     {"Day", 86400},         {"day", 86400},
                        {"Days ago", 86400}, {"Two Weeks", 1209600}, {"", 86400},
                        {"Month", 2419200}};
    for (const auto& c : descriptions)
        EXPECT_EQ(SiteSchedule::GetRepeatSecondsFromDescription(c.description), c.seconds)
            << c.description;
    EXPECT_EQ(SiteSchedule::GetRepeatIndexFromSeconds(1), 0u);
    EXPECT_EQ(SiteSchedule::GetRepeatIndexFromSeconds(3601), 3u);
    EXPECT_EQ(SiteSchedule::GetRepeatIndexFromSeconds(4838401), 10u);
    EXPECT_EQ(SiteSchedule::GetRepeatDescriptionFromIndex(11), "Day");
    EXPECT_EQ(SiteSchedule::GetRepeatSecondsFromIndex(11), 86400u);
    EXPECT_EQ(SiteSchedule::GetRepeatSecondsFromIndex(10), 4838400u);
    EXPECT_EQ(SiteSchedule::GetRepeatSelectionCount(), 11u);
}

class Collect : public DataWriter {
public:
    std::vector<std::uint8_t> bytes;
    DataWriter& operator<<(ConstData data) override {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
};

TEST(SiteSchedule, StoredForm) {
    SiteSchedule schedule;
    schedule.option = 2;
    schedule.userRepeat = 3600;
    schedule.publisherRepeat = 0x01020304;
    Collect out;
    schedule.Write(out);
    const std::vector<std::uint8_t> expected = {0, 0, 0, 2, 0, 0, 0x0E, 0x10, 1, 2, 3, 4};
    EXPECT_EQ(out.bytes, expected);
    ConstDataReader in(ConstData(expected.data(), expected.data() + expected.size()));
    SiteSchedule read;
    read.Read(in);
    EXPECT_EQ(read.option, 2u);
    EXPECT_EQ(read.userRepeat, 3600u);
    EXPECT_EQ(read.publisherRepeat, 0x01020304u);
    ConstDataReader shortIn(ConstData(expected.data(), expected.data() + 11));
    EXPECT_THROW(SiteSchedule().Read(shortIn), NoMoreData);
}

} // namespace
