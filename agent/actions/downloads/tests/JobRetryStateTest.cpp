// The retry record of a download job: its 16 big-endian bytes, a short file that is no record,
// and the doubling pause with its ceiling, on a clock of the test's own.
#include "agent/actions/downloads/JobRetryState.h"

#include "agent/actions/downloads/tests/DownloadTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace DownloadTests;

class JobRetryStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        JobRetryState::SetClock([this] { return now; });
    }
    void TearDown() override { JobRetryState::SetClock({}); }

    void Record(std::uint32_t count, std::uint32_t minute) {
        JobRetryState state(jobFolder);
        state.retryCount = count;
        state.lastFailureMinute = minute;
        state.WriteRetryData();
    }
    bool Due(std::uint32_t& wait) {
        JobRetryState state(jobFolder);
        return state.TimeToRetry(1, 480, wait);
    }

    Testing::TemporaryFolder folder;
    const FileLocation jobFolder = Location(folder.Path());
    std::uint32_t now = 1000000;
};

TEST_F(JobRetryStateTest, TheRecordIsSixteenBigEndianBytes) {
    JobRetryState state(jobFolder);
    state.version = 3;
    state.retryCount = 0x01020304;
    state.lastFailureMinute = 0x0A0B0C0D;
    state.countBeforeRecovery = 432;
    state.WriteRetryData();
    EXPECT_EQ(ReadFile(folder.Child("retry")),
              std::string("\0\0\0\x14\x01\x02\x03\x04\x0A\x0B\x0C\x0D\0\0\x01\xB0", 16));
    JobRetryState read(jobFolder);
    ASSERT_TRUE(read.ReadRetryData());
    EXPECT_EQ(read.version, 20u);
    EXPECT_EQ(read.retryCount, 0x01020304u);
    EXPECT_EQ(read.lastFailureMinute, 0x0A0B0C0Du);
    EXPECT_EQ(read.countBeforeRecovery, 432u);
    read.DeleteRetryState();
    EXPECT_FALSE(Exists(folder.Child("retry")));
    EXPECT_NO_THROW(read.DeleteRetryState());
}

TEST_F(JobRetryStateTest, AShortOrMissingFileIsNoRecord) {
    std::uint32_t wait = 77;
    EXPECT_TRUE(Due(wait));
    EXPECT_EQ(wait, 77u);
    WriteFile(folder.Child("retry"), std::string("\0\0\0\x14\0\0\0\x05\0\0\0", 11));
    JobRetryState state(jobFolder);
    state.retryCount = 9;
    EXPECT_FALSE(state.ReadRetryData());
    EXPECT_EQ(state.retryCount, 0u);
    EXPECT_TRUE(Due(wait));
    EXPECT_EQ(wait, 77u);
}

TEST_F(JobRetryStateTest, ACountOfOneIsDueAMinuteLater) {
    Record(1, now);
    std::uint32_t wait = 0;
    EXPECT_FALSE(Due(wait));
    EXPECT_EQ(wait, 1u);
    ++now;
    EXPECT_TRUE(Due(wait));
}

TEST_F(JobRetryStateTest, ThePauseDoublesUpToItsCeiling) {
    struct Case {
        std::uint32_t count, wait;
    };
    for (const Case& c : {Case{0, 1}, Case{2, 2}, Case{3, 4}, Case{9, 256}, Case{10, 480},
                          Case{40, 480}, Case{0xFFFFFFFF, 480}}) {
        SCOPED_TRACE(c.count);
        Record(c.count, now);
        std::uint32_t wait = 0;
        EXPECT_FALSE(Due(wait));
        EXPECT_EQ(wait, c.wait);
        now += c.wait;
        EXPECT_TRUE(Due(wait));
        now -= c.wait;
    }
}

TEST_F(JobRetryStateTest, AFailureFarInTheFutureIsDueAtOnce) {
    Record(3, now + 5);
    std::uint32_t wait = 0;
    EXPECT_TRUE(Due(wait));
    Record(3, now + 3);
    EXPECT_FALSE(Due(wait));
}

} // namespace
