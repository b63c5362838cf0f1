// SubsectionStore: typed access to one named group of settings (texts, 32- and 64-bit numbers,
// booleans, file locations), with accessors that fall back to a default or keep a value within
// bounds. The implementations (ZELSubsectionSettings.h, UnixZELSubsectionStore.h) decide how
// numbers and booleans are written as text; common to both, a text that does not read as the
// number asked for is reported as not found.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

class SubsectionStore {
public:
    // The one meaningful bit of `readFlags`: a signed 64-bit read that fails on a signed decimal
    // tries an unsigned one and returns its bit pattern.
    static constexpr int cAcceptUnsignedBits = 2;

    virtual ~SubsectionStore() = default;

    // `platformFlags`, when given and the value found, becomes 1 when the value came from the
    // agent's own configuration file and 0 when from a sibling component's file.
    virtual AutoUString<UTF8> GetString(const UStringRef<UTF8>& name, bool& found,
                                        std::uint32_t* platformFlags = nullptr) = 0;
    virtual bool SetString(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value) = 0;
    // Writes the value alone, leaving any effective date as it is.
    virtual bool SetStringValueOnly(const UStringRef<UTF8>& name,
                                    const UStringRef<UTF8>& value) = 0;
    virtual std::uint32_t GetUInt32(const UStringRef<UTF8>& name, bool& found) = 0;
    virtual bool SetUInt32(const UStringRef<UTF8>& name, std::uint32_t value) = 0;
    virtual std::uint64_t GetUInt64(const UStringRef<UTF8>& name, bool& found, int readFlags) = 0;
    virtual bool SetUInt64(const UStringRef<UTF8>& name, std::uint64_t value) = 0;
    virtual std::int64_t GetInt64(const UStringRef<UTF8>& name, bool& found, int readFlags) = 0;
    virtual bool SetInt64(const UStringRef<UTF8>& name, std::int64_t value) = 0;
    virtual bool GetBool(const UStringRef<UTF8>& name, bool& found) = 0;
    virtual bool SetBool(const UStringRef<UTF8>& name, bool value) = 0;
    // An empty location when not found.
    virtual FileLocation GetFileLocation(const UStringRef<UTF8>& name, bool& found) = 0;
    virtual bool SetFileLocation(const UStringRef<UTF8>& name, const FileLocation& location) = 0;
    virtual bool Flush(const UStringRef<UTF8>& name) = 0;
    virtual bool Flush() = 0;
    virtual bool ResetDates() = 0;

    // The value when found, else a copy of `fallback`.
    AutoUString<UTF8> GetStringWithDefault(const UStringRef<UTF8>& name,
                                           const UStringRef<UTF8>& fallback);
    std::uint32_t GetUInt32WithDefault(const UStringRef<UTF8>& name, std::uint32_t fallback);
    // The value when found and minimum <= value <= maximum, else `fallback`.
    std::uint32_t GetUInt32WithMinMaxDefault(const UStringRef<UTF8>& name, std::uint32_t minimum,
                                             std::uint32_t maximum, std::uint32_t fallback);
    std::uint64_t GetUInt64WithDefault(const UStringRef<UTF8>& name, std::uint64_t fallback,
                                       int readFlags = 0);
    std::uint64_t GetUInt64WithMinMaxDefault(const UStringRef<UTF8>& name, std::uint64_t minimum,
                                             std::uint64_t maximum, std::uint64_t fallback,
                                             int readFlags = 0);
    std::int64_t GetInt64WithDefault(const UStringRef<UTF8>& name, std::int64_t fallback,
                                     int readFlags = 0);
    std::int64_t GetInt64WithMinMaxDefault(const UStringRef<UTF8>& name, std::int64_t minimum,
                                           std::int64_t maximum, std::int64_t fallback,
                                           int readFlags = 0);
    bool GetBoolWithDefault(const UStringRef<UTF8>& name, bool fallback);
    // The stored location when found. Otherwise `fallback`, which is first stored when it is not
    // empty and `storeDefault` is set (the result of that write is not looked at).
    FileLocation GetFileLocationWithDefault(const UStringRef<UTF8>& name,
                                            const FileLocation& fallback, bool storeDefault);
};
