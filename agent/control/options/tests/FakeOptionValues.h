// An option cache double for the tests of the options manager and the logs: options by id in
// maps, a set of string ids whose reads fail, the global store in a map and the log lines kept.
#pragma once

#include "agent/control/options/OptionValues.h"
#include "foundation/core/textview/UStringRef.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

inline FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

struct FakeOptionValues : OptionValues {
    std::map<NumericOptionId, std::uint32_t> numeric;
    std::map<BooleanOptionId, bool> boolean;
    std::map<StringOptionId, std::string> strings;
    std::map<FileLocationOptionId, std::string> files;
    std::set<StringOptionId> failing;
    std::map<std::string, std::string, std::less<>> global;
    std::vector<std::string> log;
    std::vector<std::pair<std::string, std::uint32_t>> numericSettingReads;
    std::uint32_t computerId = 0;
    int refreshes = 0;

    void RefreshOptions() override { ++refreshes; }
    std::uint32_t GetOptionValueNumeric(NumericOptionId id) override { return numeric[id]; }
    bool GetOptionValueBoolean(BooleanOptionId id) override { return boolean[id]; }
    std::string GetOptionValueString(StringOptionId id) override {
        if (failing.count(id)) throw std::runtime_error("cannot unprotect");
        return strings[id];
    }
    bool IsOptionPresent(StringOptionId id) override { return strings.count(id) != 0; }
    FileLocation GetOptionValueFileLocation(FileLocationOptionId id) override {
        const auto found = files.find(id);
        return found == files.end() ? FileLocation() : LocationOf(found->second);
    }
    void SetOptionValueBoolean(BooleanOptionId id, bool value) override { boolean[id] = value; }
    bool GetSettingValueBoolean(std::string_view, bool defaultValue) override {
        return defaultValue;
    }
    std::uint32_t GetSettingValueNumeric(std::string_view name, std::uint32_t, std::uint32_t,
                                         std::uint32_t defaultValue) override {
        numericSettingReads.emplace_back(std::string(name), defaultValue);
        return defaultValue;
    }
    std::string GetGlobalText(std::string_view name, std::string_view defaultValue) override {
        const auto found = global.find(name);
        return found == global.end() ? std::string(defaultValue) : found->second;
    }
    void SetGlobalText(std::string_view name, std::string_view value) override {
        global[std::string(name)] = std::string(value);
    }
    std::uint32_t GetGlobalUnsigned(std::string_view name, std::uint32_t, std::uint32_t,
                                    std::uint32_t defaultValue) override {
        const auto found = global.find(name);
        return found == global.end() ? defaultValue
                                     : static_cast<std::uint32_t>(std::stoul(found->second));
    }
    void SetGlobalUnsigned(std::string_view name, std::uint32_t value) override {
        global[std::string(name)] = std::to_string(value);
    }
    void LogEntry(std::string_view text) override { log.emplace_back(text); }
    std::uint32_t ComputerId() override { return computerId; }
};
