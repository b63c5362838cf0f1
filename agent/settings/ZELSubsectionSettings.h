// ZELSubsectionSettings: typed access (SubsectionStore) to the dated settings of one section of a
// SettingStore. Numbers are written as unsigned decimals (a negative 64-bit value as its unsigned
// bit pattern, read back as signed only with SubsectionStore::cAcceptUnsignedBits); a boolean is
// valid only as 0 or 1; every write is dated now.
#pragma once

#include "agent/settings/SettingStore.h"
#include "agent/settings/SubsectionStore.h"
#include "foundation/text/strings/CopiedUString.h"

template <class Store>
class ZELSubsectionSettings : public SubsectionStore {
public:
    // `store` must outlive this object.
    ZELSubsectionSettings(Store& store, const UStringRef<UTF8>& section)
        : store_(store), section_(section) {}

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
    FileLocation GetFileLocation(const UStringRef<UTF8>& name, bool& found) override;
    bool SetFileLocation(const UStringRef<UTF8>& name, const FileLocation& location) override;
    bool Flush(const UStringRef<UTF8>& name) override;
    bool Flush() override;
    bool ResetDates() override;

    const CopiedUString<UTF8>& Section() const { return section_; }

private:
    Store& store_;
    CopiedUString<UTF8> section_;
};

extern template class ZELSubsectionSettings<SettingStore<UnixSettingIterator>>;
