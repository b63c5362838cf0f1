// The list walks of the IPS phrases. Each keeps a position in the engine's iterator slot and
// asks its object for the list again at every step (the object keeps what it has loaded).
#pragma once

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/ips/IpsGetters.h"
#include "relevance/inspectors/ips/IpsImage.h"
#include "relevance/inspectors/ips/IpsPackageValue.h"

#include <cstddef>
#include <vector>

// The filters of setting lists: all, or those of the section "facet", "property" or "variant".
enum SectionOfSettingsFilters { allSections = 0, facetSection, propertySection, variantSection };

template <class T, auto Accessor, SectionOfSettingsFilters Filter>
class ips_settings_pieces_iterator {
public:
    ips_setting_pieces First(Of, const T& object) {
        index = 0;
        return Next(Of{}, object);
    }
    ips_setting_pieces Next(Of, const T& object) {
        static constexpr const char* words[] = {"", "facet", "property", "variant"};
        const std::vector<ips_setting_pieces>& settings = ipsgetters::Follow<Accessor>(object);
        while (index < settings.size()) {
            const ips_setting_pieces& setting = settings[index++];
            if (Filter == allSections || setting.Section() == words[Filter]) return setting;
        }
        throw NoSuchObject();
    }

private:
    std::size_t index = 0;
};

template <class T, auto Accessor>
class ips_string_collection_iterator {
public:
    virtual ~ips_string_collection_iterator() = default;
    inspector_string First(Of, const T& object) {
        position = 0;
        return Next(Of{}, object);
    }
    virtual inspector_string Next(Of, const T& object) {
        const ips_string_collection& strings = ipsgetters::Follow<Accessor>(object);
        while (position < strings.size()) {
            const std::string& element = strings[position++];
            if (ShouldWeReturnThisOne(element))
                return AsInspectorString(ipsgetters::BytesOf(element));
        }
        throw NoSuchObject();
    }
    // Every element of the collection is returned.
    static bool ShouldWeReturnThisOne(const std::string&) { return true; }

private:
    std::size_t position = 0;
};

// The filters of package lists.
enum CatalogFilterState {
    everyVersion = 0,
    installedVersions,
    earliestVersions,
    latestVersions,
    earliestInstalledVersions,
    latestInstalledVersions,
};

template <CatalogSubdirectoryType S, CatalogFilterState F, IpsImageType I>
class ips_package_list_iterator {
    using Image = ips_image_base<I>;

public:
    ips_versioned_package_insp First(Of, const Image& image) {
        position = 0;
        return Next(Of{}, image);
    }
    ips_versioned_package_insp Next(Of, const Image& image) {
        return Walk(image, nullptr, position);
    }
    ips_versioned_package_insp FirstNamed(const inspector_string& name, Of, const Image& image) {
        namedPosition = 0;
        return NextNamed(name, Of{}, image);
    }
    ips_versioned_package_insp NextNamed(const inspector_string& name, Of, const Image& image) {
        return Walk(image, &name, namedPosition);
    }

    static bool IsItThisOne(const ips_versioned_package_insp& package) {
        const bool earliest = package.VersionOrdinal() == 1;
        const bool latest = package.VersionOrdinal() == package.VersionCount();
        switch (F) {
        case everyVersion:
            return true;
        case installedVersions:
            return package.Installed();
        case earliestVersions:
            return earliest;
        case latestVersions:
            return latest;
        case earliestInstalledVersions:
            return package.Installed() && earliest;
        case latestInstalledVersions:
            return package.Installed() && latest;
        }
        return false;
    }

private:
    // The package name or, failing that, the full name equals the index, byte for byte.
    static bool Named(const ips_versioned_package& package, const inspector_string& name) {
        return package.fmri.PackageName() == name.Bytes() ||
               package.fmri.PackageCategoryAndName() == name.Bytes();
    }

    ips_versioned_package_insp Walk(const Image& image, const inspector_string* name,
                                    std::size_t& at) {
        const SharingPtr<ips_state_catalog_base> catalog = image.StateCatalogShare(S);
        const std::vector<ips_package_share>& all = catalog->AllVersions();
        while (at < all.size()) {
            const ips_package_share& package = all[at++];
            if (name != nullptr && !Named(*package, *name)) continue;
            ips_versioned_package_insp value(package, catalog);
            if (IsItThisOne(value)) return value;
        }
        throw NoSuchObject();
    }

    std::size_t position = 0;
    std::size_t namedPosition = 0;
};

// The dependency lists of a package: every dependency, or those of one type word.
enum DependencyTypes {
    anyDependency = 0,
    requireDependency,
    optionalDependency,
    excludeDependency,
    incorporateDependency,
    conditionalDependency,
    groupDependency,
    parentDependency,
};

template <DependencyTypes D>
class ips_dependency_iterator {
public:
    ips_single_version_dependency First(Of, const ips_versioned_package_insp& package) {
        position = 0;
        return Next(Of{}, package);
    }
    ips_single_version_dependency Next(Of, const ips_versioned_package_insp& package) {
        const std::vector<ips_single_version_dependency>& all =
            package.GetDependencyInfoConstRef().Dependencies();
        while (position < all.size()) {
            const ips_single_version_dependency& dependency = all[position++];
            if (ShouldWeReturnThisOne(dependency)) return dependency;
        }
        throw NoSuchObject();
    }
    static bool ShouldWeReturnThisOne(const ips_single_version_dependency& dependency) {
        static constexpr const char* words[] = {
            "", "require", "optional", "exclude", "incorporate", "conditional", "group", "parent"};
        return D == anyDependency || dependency.DependenceType() == words[D];
    }

private:
    std::size_t position = 0;
};

// The publishers of an image, all or by name (byte for byte).
template <IpsImageType I>
class ips_authority_info_iterator {
    using Image = ips_image_base<I>;

public:
    ips_authority_info First(Of, const Image& image) {
        position = 0;
        return Next(Of{}, image);
    }
    ips_authority_info Next(Of, const Image& image) {
        const std::vector<ips_authority_info>& all = image.Authorities();
        if (position >= all.size()) throw NoSuchObject();
        return all[position++];
    }
    ips_authority_info FirstNamed(const inspector_string& name, Of, const Image& image) {
        namedPosition = 0;
        return NextNamed(name, Of{}, image);
    }
    ips_authority_info NextNamed(const inspector_string& name, Of, const Image& image) {
        const std::vector<ips_authority_info>& all = image.Authorities();
        while (namedPosition < all.size()) {
            const ips_authority_info& record = all[namedPosition++];
            if (ipsgetters::BytesOf(record.NameOfAuthority()) == name.Bytes()) return record;
        }
        throw NoSuchObject();
    }

private:
    std::size_t position = 0;
    std::size_t namedPosition = 0;
};
