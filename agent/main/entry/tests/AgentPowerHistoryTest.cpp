// The power history that the entry hands to the driver: on the agent's logger, with the agent's
// clock hook as its time line.
#include "agent/main/entry/AgentPowerHistoryEnvironment.h"
#include "agent/settings/power/PowerHistory.h"

#include "agent/main/ProcessTableBuild.h"
#include "agent/settings/power/AgentPowerHistoryLogger.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr Instant cRegisteredDate(1767225600000000LL);

Instant RegisteredClock() {
    return cRegisteredDate;
}

TEST(AgentPowerHistory, RunsOnTheAgentsClockHook) {
    SetProcessTableClock(&RegisteredClock);
    AgentPowerHistoryLogger logger;
    AgentPowerHistoryEnvironment environment;
    const auto history = std::make_unique<PowerHistory>(logger, environment);
    history->Initialize(TimeInterval::Day() * 14, TimeInterval::Minute(), TimeInterval::Minute(),
                        TimeInterval::Minute() * 2, TimeInterval::Minute(), 20000, true,
                        FileLocation(U8("/nonexistent/PowerHistory.db")));
    EXPECT_EQ(history->GetCurrentInstant(), cRegisteredDate);
    const std::list<PowerEvent>& system = history->GetSystemPowerEvents();
    ASSERT_EQ(system.size(), 1u);
    EXPECT_EQ(system.front().type, StartOfTrackingEvent);
    EXPECT_EQ(system.front().instant, cRegisteredDate);
    SetProcessTableClock(nullptr);
    const Instant before = Instant::Now();
    EXPECT_GE(environment.ApparentServerDate(), before);
}

} // namespace
