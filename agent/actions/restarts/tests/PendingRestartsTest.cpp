// The pending restarts: the global mark, named restarts listed once without regard to case in the
// order they came, and the name lookup by index.
#include "agent/actions/restarts/PendingRestarts.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class PendingRestartsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearPendingRestarts(); }
    void TearDown() override { ClearPendingRestarts(); }
};

TEST_F(PendingRestartsTest, NothingIsPendingAtFirst) {
    EXPECT_FALSE(IsAnyRestartPending());
    EXPECT_FALSE(IsRestartPending(""));
    EXPECT_FALSE(IsRestartPending("restart-a"));
    EXPECT_THROW(GetPendingRestartName(0), std::out_of_range);
}

TEST_F(PendingRestartsTest, TheGlobalMarkNamesNoRestart) {
    SetGlobalRestartPending();
    EXPECT_TRUE(IsAnyRestartPending());
    EXPECT_FALSE(IsRestartPending("restart-a"));
    EXPECT_THROW(GetPendingRestartName(0), std::out_of_range);
}

TEST_F(PendingRestartsTest, ANameIsListedOnceWithoutRegardToCase) {
    SetRestartPending("restart-a");
    SetRestartPending("RESTART-A");
    SetRestartPending("restart-b");
    EXPECT_TRUE(IsAnyRestartPending());
    EXPECT_TRUE(IsRestartPending("Restart-A"));
    EXPECT_TRUE(IsRestartPending("restart-b"));
    EXPECT_FALSE(IsRestartPending("restart-c"));
    EXPECT_EQ(GetPendingRestartName(0), "restart-a");
    EXPECT_EQ(GetPendingRestartName(1), "restart-b");
    EXPECT_THROW(GetPendingRestartName(2), std::out_of_range);
}

} // namespace
