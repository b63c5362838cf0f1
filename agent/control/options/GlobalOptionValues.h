// GlobalOptionValues: the global option store as the options manager sees it, typed named values
// that survive a restart (the computer id, counters, versions, locations). Reads answer nothing
// when the value is missing or does not read as the type asked for; setters answer whether the
// value was stored. The agent's settings services implement it; tests use a double.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class GlobalOptionValues {
public:
    virtual ~GlobalOptionValues() = default;

    virtual std::optional<std::string> GetString(std::string_view name) = 0;
    virtual bool SetString(std::string_view name, std::string_view value) = 0;
    virtual std::optional<std::uint32_t> GetUInt32(std::string_view name) = 0;
    virtual bool SetUInt32(std::string_view name, std::uint32_t value) = 0;
    virtual std::optional<std::uint64_t> GetUInt64(std::string_view name) = 0;
    virtual bool SetUInt64(std::string_view name, std::uint64_t value) = 0;
    // A value stored in unsigned form is taken by its bit pattern.
    virtual std::optional<std::int64_t> GetInt64(std::string_view name) = 0;
    virtual bool SetInt64(std::string_view name, std::int64_t value) = 0;
    virtual std::optional<bool> GetBool(std::string_view name) = 0;
    virtual bool SetBool(std::string_view name, bool value) = 0;
    virtual std::optional<FileLocation> GetFileLocation(std::string_view name) = 0;
    virtual bool SetFileLocation(std::string_view name, const FileLocation& location) = 0;
    // Commits the one value to the file; raises on failure.
    virtual void Flush(std::string_view name) = 0;
};
