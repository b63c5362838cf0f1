// An option cache double for the tests of the options manager and the logs: options by id in
// maps, a set of string ids whose reads fail, settings and the global store in maps of texts, and
// the log lines kept.
#pragma once

#include "agent/control/options/OptionValues.h"
#include "foundation/core/textview/UStringRef.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// The two doubles hold in plain maps what the real option sources would supply, so a test fills a
// map, runs the manager and looks at the maps and recorded calls afterwards. FakeOptionValues
// answers reads by numeric id and hands out its FakeGlobalOptionValues member through
// GlobalOptions. In the global store the typed getters go through GetString and the typed setters
// through SetString, so read counts and the refusing or ignoring of names apply to them too.
// LocationOf turns the stored path texts into file locations, taking them as UTF-8.
inline FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

// The global option store over texts: numbers in decimal, booleans "1"/"0"; names can be made
// to refuse their setter, to accept it but keep the old value, or to fail their flush; every read
// and flush is counted.
struct FakeGlobalOptionValues : GlobalOptionValues {
    // The transparent comparator lets find and count take a string_view as it is; inserting still
    // needs a std::string key.
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> refusedSets;
    std::set<std::string, std::less<>> ignoredSets;
    std::set<std::string, std::less<>> failingFlushes;
    std::map<std::string, int, std::less<>> reads;
    std::vector<std::string> flushes;

    // Direct access for tests: it bypasses the read counts and the refusing sets. Naming a missing
    // option creates it with an empty text, after which Has is true and GetString returns ""
    // instead of nullopt.
    std::string& operator[](const std::string& name) { return values[name]; }
    bool Has(std::string_view name) const { return values.find(name) != values.end(); }

    std::optional<std::string> GetString(std::string_view name) override {
        // Counted before the lookup, so asking for a missing name counts as a read too.
        ++reads[std::string(name)];
        const auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    bool SetString(std::string_view name, std::string_view value) override {
        // Refusal is checked first, so a name in both sets is refused.
        if (refusedSets.count(name)) return false;
        // The caller is told the write succeeded; it can notice the loss only by reading the value
        // back.
        if (ignoredSets.count(name)) return true;
        values[std::string(name)] = std::string(value);
        return true;
    }
    // The format must hold one conversion that fits T, followed by %c to catch whatever comes
    // after the number.
    template <class T>
    std::optional<T> Number(std::string_view name, const char* format) {
        const auto text = GetString(name);
        if (!text) return std::nullopt;
        T value{};
        char rest = 0;
        // Exactly one conversion means a number with nothing behind it: "12" gives 1, "12x" gives
        // 2, "soon" gives 0 and an empty text gives EOF. All but the first become nullopt.
        if (std::sscanf(text->c_str(), format, &value, &rest) != 1) return std::nullopt;
        return value;
    }
    std::optional<std::uint32_t> GetUInt32(std::string_view name) override {
        // Read with 64 bits so that a value too large for 32 is rejected rather than cut:
        // "4294967296" gives nullopt, not 0.
        const auto value = Number<std::uint64_t>(name, "%" SCNu64 "%c");
        if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
        return static_cast<std::uint32_t>(*value);
    }
    bool SetUInt32(std::string_view name, std::uint32_t value) override {
        return SetString(name, std::to_string(value));
    }
    std::optional<std::uint64_t> GetUInt64(std::string_view name) override {
        return Number<std::uint64_t>(name, "%" SCNu64 "%c");
    }
    bool SetUInt64(std::string_view name, std::uint64_t value) override {
        return SetString(name, std::to_string(value));
    }
    // Takes both signed and unsigned spellings of the same bits. "-5" is parsed as signed, while
    // "18446744073709551615" is parsed as unsigned and cast to -1. Each call adds two to the read
    // count, because the text is fetched here once and then again by the parser.
    std::optional<std::int64_t> GetInt64(std::string_view name) override {
        const auto text = GetString(name);
        if (text && !text->empty() && (*text)[0] == '-')
            return Number<std::int64_t>(name, "%" SCNd64 "%c");
        const auto bits = GetUInt64(name);
        if (!bits) return std::nullopt;
        return static_cast<std::int64_t>(*bits);
    }
    bool SetInt64(std::string_view name, std::int64_t value) override {
        return SetString(name, std::to_string(value));
    }
    // Goes through the number, so nonzero values are true, and a word such as "true" is no number
    // and gives nullopt.
    std::optional<bool> GetBool(std::string_view name) override {
        const auto value = GetUInt32(name);
        if (!value) return std::nullopt;
        return *value != 0;
    }
    bool SetBool(std::string_view name, bool value) override {
        return SetString(name, value ? "1" : "0");
    }
    std::optional<FileLocation> GetFileLocation(std::string_view name) override {
        const auto text = GetString(name);
        if (!text) return std::nullopt;
        return LocationOf(*text);
    }
    bool SetFileLocation(std::string_view name, const FileLocation& location) override {
        const auto path = location.PathRef();
        // Built from start and length, so the path needs no terminator.
        return SetString(
            name, std::string(reinterpret_cast<const char*>(path.begin()), path.SizeInUnits()));
    }
    void Flush(std::string_view name) override {
        // Recorded before the possible throw, so failed flushes are counted as well. A value set
        // earlier stays in the map when its flush fails.
        flushes.emplace_back(name);
        if (failingFlushes.count(name)) throw std::runtime_error("cannot flush");
    }
};

// Numeric, boolean and string reads use operator[], so an id that was not set reads as 0, false or
// "", and the read adds it to its map.
struct FakeOptionValues : OptionValues {
    std::map<NumericOptionId, std::uint32_t> numeric;
    std::map<BooleanOptionId, bool> boolean;
    std::map<StringOptionId, std::string> strings;
    std::map<FileLocationOptionId, std::string> files;
    std::set<StringOptionId> failing;
    // Filled by SetSettingValueString for tests to inspect; the boolean and numeric setting
    // getters do not look here.
    std::map<std::string, std::string, std::less<>> settings;
    std::map<std::string, std::string, std::less<>> settingDates;
    struct DatedSetting {
        std::string name, value;
        Instant effective;
    };
    // A list rather than a map, so order and repeated writes stay visible. Nothing is copied from
    // here into strings; a test that wants a written setting to be read back as an option must
    // move it itself.
    std::vector<DatedSetting> clientSettings;
    FakeGlobalOptionValues global;
    std::string storageDefault = "/var/opt/ZELClient", libDefault = "/opt/ZELClient/ZELLib";
    // These are members because the methods that return them give out references, which must
    // outlive the call.
    FileLocation storageLocation, libLocation, mastheadLocation;
    std::vector<std::string> log;
    std::vector<std::string> debug;
    std::vector<std::pair<std::string, std::uint32_t>> numericSettingReads;
    int refreshes = 0;

    void RefreshOptions() override { ++refreshes; }
    std::uint32_t GetOptionValueNumeric(NumericOptionId id) override { return numeric[id]; }
    bool GetOptionValueBoolean(BooleanOptionId id) override { return boolean[id]; }
    std::string GetOptionValueString(StringOptionId id) override {
        // Thrown before the map is touched; tests expect this message at the end of the manager's
        // log lines.
        if (failing.count(id)) throw std::runtime_error("cannot unprotect");
        return strings[id];
    }
    bool IsOptionPresent(StringOptionId id) override { return strings.count(id) != 0; }
    // Uses find, so unlike the reads above a missing id is not added, and the result is an empty
    // location.
    FileLocation GetOptionValueFileLocation(FileLocationOptionId id) override {
        const auto found = files.find(id);
        return found == files.end() ? FileLocation() : LocationOf(found->second);
    }
    void SetOptionValueBoolean(BooleanOptionId id, bool value) override { boolean[id] = value; }
    void SetOptionValueString(StringOptionId id, std::string_view value) override {
        strings[id] = std::string(value);
    }
    bool GetSettingValueBoolean(std::string_view, bool defaultValue) override {
        return defaultValue;
    }
    std::uint32_t GetSettingValueNumeric(std::string_view name, std::uint32_t, std::uint32_t,
                                         std::uint32_t defaultValue) override {
        // Keeps the default the caller passed in, so tests can check which names are asked for, in
        // what order and with what fallback.
        numericSettingReads.emplace_back(std::string(name), defaultValue);
        return defaultValue;
    }
    void SetSettingValueString(std::string_view name, std::string_view value) override {
        settings[std::string(name)] = std::string(value);
    }
    std::optional<std::string> GetSettingDateString(std::string_view name) override {
        const auto found = settingDates.find(name);
        if (found == settingDates.end()) return std::nullopt;
        return found->second;
    }
    void SetSettingDateString(std::string_view name, std::string_view date) override {
        settingDates[std::string(name)] = std::string(date);
    }
    bool SetClientSetting(std::string_view name, std::string_view value,
                          Instant effective) override {
        clientSettings.push_back({std::string(name), std::string(value), effective});
        return true;
    }
    GlobalOptionValues& GlobalOptions() override { return global; }
    const FileLocation& DefaultStorageLocation() override {
        // Rebuilt on each call, so a test may change the text at any time; references given out
        // earlier then show the new path too.
        return storageLocation = LocationOf(storageDefault);
    }
    const FileLocation& DefaultLibLocation() override {
        return libLocation = LocationOf(libDefault);
    }
    const FileLocation& ActionMastheadLocation() override { return mastheadLocation; }
    void LogEntry(std::string_view text) override { log.emplace_back(text); }
    void DebugMessage(std::string_view text, std::string_view value) override {
        // Joined with one space, or without a trailing space when the value is empty: "a" and "b"
        // are kept as "a b", "a" and "" as "a".
        debug.push_back(std::string(text) + (value.empty() ? "" : " " + std::string(value)));
    }
    void RelaySelectMessage(std::string_view text, std::string_view value) override {
        DebugMessage(text, value);
    }
};
