// The options manager's values in the running agent: the option cache's typed rows, the client
// settings by name with their effective dates, the global option store, the platform's fixed
// locations, and the agent and debug logs.
#pragma once

#include "agent/control/options/OptionValues.h"

// The global option store ("ZELGlobalOptions" section of the settings files).
class AgentGlobalOptionValues : public GlobalOptionValues {
public:
    std::optional<std::string> GetString(std::string_view name) override;
    bool SetString(std::string_view name, std::string_view value) override;
    std::optional<std::uint32_t> GetUInt32(std::string_view name) override;
    bool SetUInt32(std::string_view name, std::uint32_t value) override;
    std::optional<std::uint64_t> GetUInt64(std::string_view name) override;
    bool SetUInt64(std::string_view name, std::uint64_t value) override;
    std::optional<std::int64_t> GetInt64(std::string_view name) override;
    bool SetInt64(std::string_view name, std::int64_t value) override;
    std::optional<bool> GetBool(std::string_view name) override;
    bool SetBool(std::string_view name, bool value) override;
    std::optional<FileLocation> GetFileLocation(std::string_view name) override;
    bool SetFileLocation(std::string_view name, const FileLocation& location) override;
    // Raises GlobalOptionFlushFailed when the store does not take the value.
    void Flush(std::string_view name) override;
};

class AgentOptionValues : public OptionValues {
public:
    void RefreshOptions() override;
    std::uint32_t GetOptionValueNumeric(NumericOptionId id) override;
    bool GetOptionValueBoolean(BooleanOptionId id) override;
    std::string GetOptionValueString(StringOptionId id) override;
    bool IsOptionPresent(StringOptionId id) override;
    FileLocation GetOptionValueFileLocation(FileLocationOptionId id) override;
    void SetOptionValueBoolean(BooleanOptionId id, bool value) override;
    void SetOptionValueString(StringOptionId id, std::string_view value) override;
    bool GetSettingValueBoolean(std::string_view name, bool defaultValue) override;
    std::uint32_t GetSettingValueNumeric(std::string_view name, std::uint32_t minimum,
                                         std::uint32_t maximum,
                                         std::uint32_t defaultValue) override;
    void SetSettingValueString(std::string_view name, std::string_view value) override;
    std::optional<std::string> GetSettingDateString(std::string_view name) override;
    void SetSettingDateString(std::string_view name, std::string_view date) override;
    bool SetClientSetting(std::string_view name, std::string_view value,
                          Instant effective) override;
    GlobalOptionValues& GlobalOptions() override { return global; }
    const FileLocation& DefaultStorageLocation() override;
    const FileLocation& DefaultLibLocation() override;
    const FileLocation& ActionMastheadLocation() override;
    void LogEntry(std::string_view text) override;
    void DebugMessage(std::string_view text, std::string_view value) override;
    void RelaySelectMessage(std::string_view text, std::string_view value) override;

private:
    AgentGlobalOptionValues global;
};

// The process's values, installed in the options manager.
void InstallAgentOptionValues();
AgentOptionValues& InstalledAgentOptionValues();
