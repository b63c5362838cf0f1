// A double of the services around gather scheduling: a clock and a time of day the test sets,
// settings, the epoch store and the logs recorded.
#pragma once

#include "agent/control/gather/GatherManager.h"

#include <optional>
#include <string>
#include <vector>

constexpr std::int64_t cSecond = 1000000;

inline Instant At(std::int64_t seconds) {
    return Instant(seconds * cSecond);
}

// Services whose clock, settings and logs the test holds.
class FakeGatherServices : public GatherServices {
public:
    Instant Now() override { return now; }
    std::uint32_t SecondsOfDay(Instant) override { return secondsOfDay; }
    bool GatherManualOnly() override { return manualOnly; }
    bool GatherOnlyDuringUserPeriod() override { return userPeriodOnly; }
    bool QuarantinePending() override { return quarantine; }
    bool ClientResetPending() override { return resetPending; }
    void SoftClientReset() override { ++softResets; }
    void PurgeRevisedQuestionResults() override { ++purges; }
    std::optional<std::string> ReadStoredEpoch() override { return storedEpoch; }
    void StoreEpoch(const std::string& epoch) override { storedEpoch = epoch; }
    void AgentLog(std::string_view text) override { agentLog.emplace_back(text); }
    void DebugMessage(std::string_view text) override { debugLog.emplace_back(text); }

    Instant now = At(1000000);
    std::uint32_t secondsOfDay = 43200;
    bool manualOnly = false;
    bool userPeriodOnly = false;
    bool quarantine = false;
    bool resetPending = false;
    int softResets = 0;
    int purges = 0;
    std::optional<std::string> storedEpoch;
    std::vector<std::string> agentLog, debugLog;
};
