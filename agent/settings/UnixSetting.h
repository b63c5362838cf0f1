// UnixSetting: a dated setting (RegImpSetting.h) kept in the configuration files through the
// registry-style store (RegistrySimulator.h). The deletions also come in a batched form that
// hands them to a RegStringBulkDeleter, so that many cost one rewrite of the file.
#pragma once

#include "agent/settings/RegImpSetting.h"
#include "agent/settings/configfiles/RegistrySimulator.h"

class UnixSetting : public RegImpSetting {
public:
    using RegImpSetting::RegImpSetting;

    bool ResetDate() override;
    bool Remove() override;
    bool ResetDate(const RegStringBulkDeleter& bulk);
    bool Remove(const RegStringBulkDeleter& bulk);

    // Whether the value came from the agent's own configuration file.
    bool IsInClientConfigFile();

protected:
    bool LoadValue() override;
    bool LoadDate() override;
    void LoadUncachedValueAndDate() override;
    bool DeleteValueInternal() override;
    bool DeleteValueInternal(const RegStringBulkDeleter& bulk);

private:
    // Deletes one value of the setting's section, at once or through `bulk` when given.
    bool DeleteKey(const RegStringBulkDeleter* bulk, const UStringRef<UTF8>& path,
                   const UStringRef<UTF8>& name) const;
    bool RemoveAll(const RegStringBulkDeleter* bulk);

    bool inClientConfigFile_ = false;
};
