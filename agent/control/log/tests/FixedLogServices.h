// Agent-log services for tests, with what the banner says fixed in public fields: the default
// limits and balance settings, a host name, no addresses, no computer id, no character sets;
// subjects kept as they are and echo lines under no site. FixedBannerServices<Base> answers all
// but the command names and the action ids, so that a test can take those from the services it
// derives from (ActionLogServices, ActionManagerLogServices); FixedLogServices answers them too:
// no command is known, and an index stands for its action.
#pragma once

#include "agent/control/log/AgentLog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

template <class Base>
class FixedBannerServices : public Base {
public:
    std::uint32_t days = 10, maxSize = 524288;
    bool useCpuTime = false;
    std::uint32_t entitlement = 0, workIdle = 10, sleepIdle = 480, computerId = 0;
    std::string hostName = "testhost";
    std::vector<std::string> addresses;
    const LogSiteView* actionSite = nullptr;

    std::uint32_t LogDays() override { return days; }
    std::uint32_t LogMaxSize() override { return maxSize; }
    bool UseCpuTime() override { return useCpuTime; }
    std::uint32_t Entitlement() override { return entitlement; }
    std::uint32_t WorkIdle() override { return workIdle; }
    std::uint32_t SleepIdle() override { return sleepIdle; }
    std::uint32_t ComputerId() override { return computerId; }
    std::vector<std::string> IPAddresses() override { return addresses; }
    std::string HostName() override { return hostName; }
    std::string ICUVersion() override { return {}; }
    std::string TranscodeInitResult() override { return {}; }
    AgentLogServices::CharacterSet ReportCharacterSet() override { return {}; }
    AgentLogServices::CharacterSet ZqvCharacterSet() override { return {}; }
    AgentLogServices::CharacterSet LocalCharacterSet() override { return {}; }
    bool OverrideToUTF8() override { return false; }
    std::uint32_t TranscodeErrorCount() override { return 0; }
    std::string ZqvToUTF8(std::string_view subject) override { return std::string(subject); }
    const LogSiteView* ActionSite() override { return actionSite; }
};

class FixedLogServices : public FixedBannerServices<AgentLogServices> {
public:
    bool CommandName(int, std::string&) override { return false; }
    void ActionIds(std::uint32_t index, std::uint64_t& action, std::uint64_t& group,
                   bool& inGroup) override {
        action = index;
        group = 0;
        inGroup = false;
    }
};
