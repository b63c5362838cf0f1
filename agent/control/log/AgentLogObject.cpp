// The action engine's log object: forwards to the static agent log.
#include "agent/control/log/AgentLogObject.h"

void AgentLogObject::BaseMakeEntry(std::string_view text) {
    MakeEntry(text);
}

void AgentLogObject::BaseClientShutdown(std::string_view reason) {
    ClientShutdown(reason);
}

void AgentLogObject::BaseLoadOptions(FileReader& reader) {
    LoadOptions(reader);
}

void AgentLogObject::BaseSaveOptions(FileWriter& writer) {
    SaveOptions(writer);
}

void AgentLogObject::BaseDefaults() {
    Defaults();
}

void AgentLogObject::BaseClose() {
    Close();
}

std::uint32_t AgentLogObject::BaseLogDays() {
    return LogDays();
}

void AgentLogObject::BaseIncrementLogDays() {
    IncrementLogDays();
}

void AgentLogObject::BaseDecrementLogDays() {
    DecrementLogDays();
}

void AgentLogObject::BaseLogDays(std::uint32_t days) {
    SetLogDays(days);
}

void AgentLogObject::BaseLogEcho(std::string_view prefix, std::string_view command,
                                 std::uint32_t index, int type, int state) {
    LogEcho(prefix, command, index, type, state);
}

void AgentLogObject::BaseLogEchoStarted(std::string_view command, std::uint32_t index, int type,
                                        int state) {
    LogEchoStarted(command, index, type, state);
}

void AgentLogObject::BaseLogEchoSuccess(std::string_view command, std::uint32_t index, int type,
                                        int state) {
    LogEchoSuccess(command, index, type, state);
}

void AgentLogObject::BaseLogEchoSuccess(std::string_view info, std::string_view command,
                                        std::uint32_t index, int type, int state) {
    LogEchoSuccess(info, command, index, type, state);
}

void AgentLogObject::BaseLogEchoPaused(std::string_view command, std::uint32_t index, int type,
                                       int state) {
    LogEchoPaused(command, index, type, state);
}

void AgentLogObject::BaseLogEchoNotPaused(std::string_view command, std::uint32_t index, int type,
                                          int state) {
    LogEchoNotPaused(command, index, type, state);
}

void AgentLogObject::BaseLogEchoFailure(std::string_view info, std::string_view command,
                                        std::uint32_t index, int type, int state) {
    LogEchoFailure(info, command, index, type, state);
}

void AgentLogObject::BaseLogEchoSubstitutionFailure(std::string_view command, std::uint32_t index,
                                                    int type, int state) {
    LogEchoSubstitutionFailure(command, index, type, state);
}
