// ips_versioned_package_insp: the value of the relevance type "ips package", one version of one
// package of a state catalog. It shares the package record and the state catalog, so that the
// record can load its dependency and summary catalogs even after the image value that listed
// it is gone.
#pragma once

#include "relevance/inspectors/ips/IpsCatalog.h"

#include <cstdint>

class ips_versioned_package_insp {
public:
    static constexpr const char* inspectorTypeName = "ips package";

    ips_versioned_package_insp(ips_package_share package,
                               SharingPtr<ips_state_catalog_base> catalog)
        : package(std::move(package)), catalog(std::move(catalog)) {}

    bool Known() const { return Has(Meta::known); }
    bool Unknown() const { return Has(Meta::unknown); }
    bool Installed() const { return Has(Meta::installed); }
    bool Uninstalled() const { return Has(Meta::uninstalled); }
    bool Upgradable() const { return Has(Meta::upgradable); }
    bool V0() const { return Has(Meta::v0); }
    bool V1() const { return Has(Meta::v1); }
    bool Obsolete() const { return Has(Meta::obsolete); }
    bool Renamed() const { return Has(Meta::renamed); }
    bool Unsupported() const { return Has(Meta::unsupported); }
    bool Frozen() const { return Has(Meta::frozen); }
    bool AltSource() const { return Has(Meta::altSource); }
    std::uint32_t VersionCount() const { return package->versionCount; }
    std::uint32_t VersionOrdinal() const { return package->versionOrdinal; }
    const ips_fmri<false>& FmriConstRef() const { return package->fmri; }
    const ConstData& PackageCategoryAndName() const {
        return package->fmri.PackageCategoryAndName();
    }

    // The package's records, loading their catalogs on first need (the catalog's failure passes
    // through). The references live as long as the package record.
    const ips_version_dependency_info& GetDependencyInfoConstRef() const {
        return *package->GetDependencyInfo();
    }
    const std::vector<ips_setting_pieces>& GetDependencyVariants() const {
        return GetDependencyInfoConstRef().Settings();
    }
    const ips_version_summary_info& GetSummaryInfoConstRef() const {
        return *package->GetSummaryInfo();
    }
    const std::vector<ips_setting_pieces>& GetSummarySettings() const {
        return GetSummaryInfoConstRef().Settings();
    }

private:
    using Meta = ips_versioned_package::MetaData;
    bool Has(Meta::PkgState state) const { return package->metadata.Has(state); }

    ips_package_share package;
    SharingPtr<ips_state_catalog_base> catalog;
};
