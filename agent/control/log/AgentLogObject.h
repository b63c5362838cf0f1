// AgentLogObject: the log object the action engine is handed. It holds nothing; each operation
// forwards to the agent log's static operation of the same name without the prefix "Base".
#pragma once

#include "agent/control/log/AgentLog.h"

class AgentLogObject final : public Log {
public:
    void BaseMakeEntry(std::string_view text) override;
    void BaseClientShutdown(std::string_view reason) override;
    void BaseLoadOptions(FileReader& reader) override;
    void BaseSaveOptions(FileWriter& writer) override;
    void BaseDefaults() override;
    void BaseClose() override;
    std::uint32_t BaseLogDays() override;
    void BaseIncrementLogDays() override;
    void BaseDecrementLogDays() override;
    void BaseLogDays(std::uint32_t days) override;
    void BaseLogEcho(std::string_view prefix, std::string_view command, std::uint32_t index,
                     int type, int state) override;
    void BaseLogEchoStarted(std::string_view command, std::uint32_t index, int type,
                            int state) override;
    void BaseLogEchoSuccess(std::string_view command, std::uint32_t index, int type,
                            int state) override;
    void BaseLogEchoSuccess(std::string_view info, std::string_view command, std::uint32_t index,
                            int type, int state) override;
    void BaseLogEchoPaused(std::string_view command, std::uint32_t index, int type,
                           int state) override;
    void BaseLogEchoNotPaused(std::string_view command, std::uint32_t index, int type,
                              int state) override;
    void BaseLogEchoFailure(std::string_view info, std::string_view command, std::uint32_t index,
                            int type, int state) override;
    void BaseLogEchoSubstitutionFailure(std::string_view command, std::uint32_t index, int type,
                                        int state) override;
};
