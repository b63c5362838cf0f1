// What the options manager reads and writes through the agent's settings services: the option
// cache's typed rows (by id, with their defaults and bounds), client settings by name with their
// effective dates, the global option store of values that survive a restart and the platform's
// fixed locations; and the agent and debug logs it writes to. The settings services implement
// it; tests use a double (tests/FakeOptionValues.h).
#pragma once

#include "agent/control/options/GlobalOptionValues.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using NumericOptionId = std::uint32_t;
using BooleanOptionId = std::uint32_t;
using StringOptionId = std::uint32_t;
using FileLocationOptionId = std::uint32_t;

class OptionValues {
public:
    virtual ~OptionValues() = default;

    // Marks the settings files for re-parsing and re-parses them now.
    virtual void RefreshOptions() = 0;

    // The option cache: the cached value, or the default when the setting is absent, within the
    // row's bounds. An unknown id or a failing store raises the cache's exception.
    virtual std::uint32_t GetOptionValueNumeric(NumericOptionId id) = 0;
    virtual bool GetOptionValueBoolean(BooleanOptionId id) = 0;
    virtual std::string GetOptionValueString(StringOptionId id) = 0;
    // Whether the string setting is present in the store.
    virtual bool IsOptionPresent(StringOptionId id) = 0;
    virtual FileLocation GetOptionValueFileLocation(FileLocationOptionId id) = 0;
    virtual void SetOptionValueBoolean(BooleanOptionId id, bool value) = 0;

    virtual void SetOptionValueString(StringOptionId id, std::string_view value) = 0;

    // Client settings by name.
    virtual bool GetSettingValueBoolean(std::string_view name, bool defaultValue) = 0;
    virtual std::uint32_t GetSettingValueNumeric(std::string_view name, std::uint32_t minimum,
                                                 std::uint32_t maximum,
                                                 std::uint32_t defaultValue) = 0;
    virtual void SetSettingValueString(std::string_view name, std::string_view value) = 0;
    // A setting's effective date as text; nothing when it has none.
    virtual std::optional<std::string> GetSettingDateString(std::string_view name) = 0;
    virtual void SetSettingDateString(std::string_view name, std::string_view date) = 0;
    // Stores a value with its effective date in the settings section "Client"; answers whether
    // it was stored.
    virtual bool SetClientSetting(std::string_view name, std::string_view value,
                                  Instant effective) = 0;

    // The global option store.
    virtual GlobalOptionValues& GlobalOptions() = 0;

    // The platform's default storage and library folders and the action site's masthead file.
    virtual const FileLocation& DefaultStorageLocation() = 0;
    virtual const FileLocation& DefaultLibLocation() = 0;
    virtual const FileLocation& ActionMastheadLocation() = 0;

    // Services above: an agent-log entry and debug-log lines (a label with an optional value;
    // the relay-selection kind written only at its detail level).
    virtual void LogEntry(std::string_view text) = 0;
    virtual void DebugMessage(std::string_view text, std::string_view value) = 0;
    virtual void RelaySelectMessage(std::string_view text, std::string_view value) = 0;
};
