// The user-interface channel's start and end: what UIInit was given, the busy flag read through
// it, and TerminateUI ending the run, also when the channel never started.
#include "agent/ui/UIManager.h"

#include <gtest/gtest.h>

namespace {

TEST(UIManager, KeepsWhatTheStartUpGaveItUntilTerminated) {
    TerminateUI();
    EXPECT_FALSE(GetUIChannelState().started);

    bool busy = false;
    const Site* actionSite = reinterpret_cast<const Site*>(&busy);
    UIInit(actionSite, true, true, busy);
    UIChannelState state = GetUIChannelState();
    EXPECT_TRUE(state.started);
    EXPECT_EQ(state.actionSite, actionSite);
    EXPECT_TRUE(state.noServiceContext);
    EXPECT_TRUE(state.startChannel);
    ASSERT_NE(state.busy, nullptr);
    EXPECT_FALSE(*state.busy);
    busy = true;
    EXPECT_TRUE(*GetUIChannelState().busy);

    TerminateUI();
    state = GetUIChannelState();
    EXPECT_FALSE(state.started);
    EXPECT_EQ(state.actionSite, nullptr);
    EXPECT_EQ(state.busy, nullptr);
    TerminateUI();
    EXPECT_FALSE(GetUIChannelState().started);
}

} // namespace
