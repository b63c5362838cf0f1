#include "agent/eval/context/TarnelContext.h"

#include <gtest/gtest.h>

namespace {

class StopHelper : public TimingInspectorInterrupterPortHelper {
public:
    std::uint32_t DoSleep(std::uint32_t) override { return 0; }
    bool GetStopRequest() const override { return stop; }
    void ThrowIfMessage() override { ++messages; }
    [[noreturn]] void ThrowControlAction() override { throw 7; }
    bool stop = false;
    int messages = 0;
};

// The engine finds the interrupter and the power history by cross-casting the current context.
TEST(TarnelContextTest, TheEngineReachesItsTimingPortAndPowerHistory) {
    StopHelper helper;
    TarnelContext context(helper);
    const InspectorContext* current = &context;

    const auto* interrupter = dynamic_cast<const InspectorInterrupter*>(current);
    ASSERT_NE(interrupter, nullptr);
    helper.stop = true;
    EXPECT_FALSE(interrupter->TooSoon()); // a stop request ends the evaluation at once
    interrupter->ThrowInterruptingEvent();
    EXPECT_EQ(helper.messages, 1);

    const auto* power = dynamic_cast<const ClientPowerHistoryContext*>(current);
    ASSERT_NE(power, nullptr);
    EXPECT_THROW(power->GetTrackingWindow(), InvalidPowerHistory);
}

} // namespace
