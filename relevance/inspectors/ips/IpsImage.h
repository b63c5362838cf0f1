// IPS images and repositories on disk. An image is a folder holding the settings file
// "pkg5.image" and its catalog folder "state/known/"; the system's image is "/var/pkg" below the
// platform root. A repository is a folder holding "pkg5.repository" (or whose "repo" sub-folder
// does) and one "publisher/<name>/catalog/" folder per publisher. The settings file and the
// state catalog are read on first use and kept for the life of the value; a failed read keeps
// nothing, so the next question reads again.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/threads/SharingPtr.h"
#include "relevance/inspectors/ips/IpsAuthority.h"
#include "relevance/inspectors/ips/IpsCatalog.h"
#include "relevance/inspectors/ips/IpsSettings.h"

#include <string>
#include <vector>

enum IpsImageType { ipsImageKind = 0, ipsRepositoryKind = 1 };

// The parsed settings file of an image or repository.
class ips_image_settings_storage {
public:
    // Reads the file at the native path. NoSuchObject when it is not a regular file, cannot be
    // read, or holds no setting.
    explicit ips_image_settings_storage(const std::string& path);

    std::string configurationVersion;
    std::string imageVersion;
    std::vector<ips_setting_pieces> settings;
    ips_string_collection orderedPublishers;
    std::vector<ips_authority_info> authorities;
    std::string repoVersion;
    std::string repoDescription;
    std::string repoName;

private:
    void Map(const ips_setting_pieces& setting);
};

// The body shared by both kinds of value.
class ips_image_data {
public:
    const std::string& ConfigurationVersion() const { return Settings().configurationVersion; }
    const std::string& ImageVersion() const { return Settings().imageVersion; }
    const std::vector<ips_setting_pieces>& FileVariables() const { return Settings().settings; }
    const ips_string_collection& OrderedPublishers() const { return Settings().orderedPublishers; }
    const std::vector<ips_authority_info>& Authorities() const { return Settings().authorities; }
    const std::string& RepoVersion() const { return Settings().repoVersion; }
    const std::string& RepoDescription() const { return Settings().repoDescription; }
    const std::string& RepoName() const { return Settings().repoName; }

    // The state catalog, read at the first call (whatever kind later calls pass).
    const ips_state_catalog_base& GetStateCatalogBase(CatalogSubdirectoryType kind) const {
        return *StateCatalogShare(kind);
    }
    // The same, shared: a package value keeps its catalog alive after the image is gone.
    SharingPtr<ips_state_catalog_base> StateCatalogShare(CatalogSubdirectoryType kind) const;

    // The metadata folder, ending in "/".
    const std::string& Root() const { return root; }
    const std::vector<ips_catalog_directory>& CatalogFolders() const { return catalogFolders; }

protected:
    // Locates the root at `path` (local bytes). NoSuchObject when there is none.
    ips_image_data(IpsImageType kind, ConstData path);

private:
    const ips_image_settings_storage& Settings() const;

    std::string root;
    mutable SharingPtr<ips_image_settings_storage> settingsStorage;
    mutable SharingPtr<ips_state_catalog_base> stateCatalog;
    IpsImageType kind;
    std::vector<ips_catalog_directory> catalogFolders;
};

namespace ipsdetail {
inline constexpr const char* imageTypeNames[] = {"ips image", "ips repo"};
} // namespace ipsdetail

template <IpsImageType K>
class ips_image_base : public ips_image_data {
public:
    static constexpr const char* inspectorTypeName = ipsdetail::imageTypeNames[K];
    explicit ips_image_base(ConstData path) : ips_image_data(K, path) {}
};

using ips_image = ips_image_base<ipsImageKind>;
using ips_repo = ips_image_base<ipsRepositoryKind>;
