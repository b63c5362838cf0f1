// UnixPlatform::UnixZELSubsectionStore: typed access (SubsectionStore) to the plain, undated
// values of one INI section, named by a key path, through RegistrySimulator.h. Numbers are
// written as decimals (a negative 64-bit value with its sign); a boolean reads true for any
// non-zero number. Flush and ResetDates have nothing to do.
#pragma once

#include "agent/settings/SubsectionStore.h"
#include "foundation/text/strings/CopiedUString.h"

namespace UnixPlatform {

class UnixZELSubsectionStore : public SubsectionStore {
public:
    explicit UnixZELSubsectionStore(const UStringRef<UTF8>& keyPath, std::int32_t root = 0)
        : root_(root), keyPath_(keyPath) {}

    AutoUString<UTF8> GetString(const UStringRef<UTF8>& name, bool& found,
                                std::uint32_t* platformFlags = nullptr) override;
    bool SetString(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value) override;
    bool SetStringValueOnly(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value) override;
    std::uint32_t GetUInt32(const UStringRef<UTF8>& name, bool& found) override;
    bool SetUInt32(const UStringRef<UTF8>& name, std::uint32_t value) override;
    std::uint64_t GetUInt64(const UStringRef<UTF8>& name, bool& found, int readFlags) override;
    bool SetUInt64(const UStringRef<UTF8>& name, std::uint64_t value) override;
    std::int64_t GetInt64(const UStringRef<UTF8>& name, bool& found, int readFlags) override;
    bool SetInt64(const UStringRef<UTF8>& name, std::int64_t value) override;
    bool GetBool(const UStringRef<UTF8>& name, bool& found) override;
    bool SetBool(const UStringRef<UTF8>& name, bool value) override;
    ::FileLocation GetFileLocation(const UStringRef<UTF8>& name, bool& found) override;
    bool SetFileLocation(const UStringRef<UTF8>& name, const ::FileLocation& location) override;
    bool Flush(const UStringRef<UTF8>& name) override;
    bool Flush() override;
    bool ResetDates() override;

    const CopiedUString<UTF8>& KeyPath() const { return keyPath_; }

private:
    std::int32_t root_;
    CopiedUString<UTF8> keyPath_;
};

} // namespace UnixPlatform
