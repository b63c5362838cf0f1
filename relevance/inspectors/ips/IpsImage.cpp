// Locating IPS images and repositories and reading their settings files.
//
// The settings file is INI-style: "[section]" lines and "name = value" lines, read whole (a long
// line stays one line). Each setting becomes "[section].name=value" and is split into pieces;
// settings of a few known sections also fill the fields of the storage.
#include "relevance/inspectors/ips/IpsImage.h"

#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "foundation/text/textops/IniLines.h"
#include "platform/root/UnixPlatformRoot.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

// stat follows symbolic links, so a link to a folder counts as one. Every stat failure answers
// false, which makes a missing path and an unreadable one look the same to the callers.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The names of the entries of a folder in byte order; none when it cannot be listed.
std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads turn a failed open or step into the end of the loop instead of an
    // exception. Names gathered before a failing step are kept.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        names.push_back(entry->path().filename().string());
    // A directory iterator promises no order. Sorting keeps the order of the publishers, and so of
    // the catalog folders, the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// Only the default is placed below the platform root; a given path is used as it is. The result
// ends in "/" because callers append "pkg5.image" and "state/known/" to it directly.
std::string ImageRoot(std::string path) {
    if (path.empty()) path = UnixPlatform::PlatformPath("/var/pkg");
    if (!IsFolder(path) || !IsRegularFile(path + "/pkg5.image")) throw NoSuchObject();
    return path + "/";
}

std::string RepositoryRoot(std::string path) {
    if (path.empty()) throw NoSuchObject();
    // Given "/export", the first round looks for "/export/pkg5.repository" and the second for
    // "/export/repo/pkg5.repository". The suffix is added only after a folder without the file, so
    // at most one "repo" level is searched.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!IsFolder(path)) continue;
        if (IsRegularFile(path + "/pkg5.repository")) return path + "/";
        path += "/repo";
    }
    throw NoSuchObject();
}

std::vector<ips_catalog_directory> RepositoryCatalogs(const std::string& root) {
    const std::string publishers = root + "publisher";
    if (!IsFolder(publishers)) throw NoSuchObject();
    std::vector<ips_catalog_directory> folders;
    for (const std::string& name : EntriesOf(publishers)) {
        const std::string catalog = publishers + "/" + name + "/catalog";
        // A publisher without a "catalog" folder is passed over, as are plain files beside the
        // publishers. Only when no publisher has a catalog does the repository count as absent.
        if (IsFolder(publishers + "/" + name) && IsFolder(catalog))
            folders.push_back({repositoryCatalogFolder, catalog + "/"});
    }
    if (folders.empty()) throw NoSuchObject();
    return folders;
}

} // namespace

ips_image_data::ips_image_data(IpsImageType imageKind, ConstData path) : kind(imageKind) {
    const std::string given = MakeString(path);
    if (kind == ipsImageKind) {
        root = ImageRoot(given);
        catalogFolders.push_back({imageCatalogFolder, root + "state/known/"});
    } else {
        root = RepositoryRoot(given);
        catalogFolders = RepositoryCatalogs(root);
    }
}

const ips_image_settings_storage& ips_image_data::Settings() const {
    if (!settingsStorage)
        settingsStorage.Reset(new ips_image_settings_storage(
            root + (kind == ipsImageKind ? "pkg5.image" : "pkg5.repository")));
    return *settingsStorage;
}

SharingPtr<ips_state_catalog_base>
ips_image_data::StateCatalogShare(CatalogSubdirectoryType catalogKind) const {
    if (!stateCatalog)
        stateCatalog.Reset(new ips_state_catalog_base(root, catalogFolders, catalogKind));
    return stateCatalog;
}

ips_image_settings_storage::ips_image_settings_storage(const std::string& path) {
    // This test comes before the open because opening a named pipe could block until something
    // writes to it.
    if (!IsRegularFile(path)) throw NoSuchObject();
    CloseOnExecInputFile in(path);
    if (!in) throw NoSuchObject();
    // Kept outside the loop so that a section name lasts from its header line to the setting lines
    // below it.
    std::string section;
    for (std::string line; std::getline(in, line);) {
        const std::optional<std::string> variable = VariableOfLine(line, section);
        if (!variable) continue;
        settings.emplace_back().LoadFromString(*variable);
    }
    if (settings.empty()) throw NoSuchObject();
    // Mapping follows file order, so when a single-valued field such as the image version is set
    // twice, the later line wins. All the pieces stay in the settings list, mapped or not.
    for (const ips_setting_pieces& setting : settings)
        Map(setting);
}

void ips_image_settings_storage::Map(const ips_setting_pieces& setting) {
    const std::string& section = setting.Section();
    const std::string& name = setting.SettingName();
    const std::string& value = setting.SettingValue();
    if (section == "CONFIGURATION" && name == "version") {
        configurationVersion = value;
    } else if (section == "image" && name == "version") {
        imageVersion = value;
    } else if (setting.SectionKind() == "authority") {
        // Settings of an authority arrive one at a time. The first one with a given suffix creates
        // the record and later ones find it again, which leaves one record per suffix in order of
        // first appearance. The iterator must be taken from insert, since growing the vector
        // invalidates the old one.
        auto record = std::find_if(authorities.begin(), authorities.end(), [&](const auto& a) {
            return a.NameOfAuthority() == setting.SectionSuffix();
        });
        if (record == authorities.end())
            record =
                authorities.insert(authorities.end(), ips_authority_info(setting.SectionSuffix()));
        record->AcceptAnotherSetting(name, value);
    } else if (section == "property" && name == "publisher-search-order") {
        orderedPublishers.LoadFromString(value, false);
    } else if (section == "repository" &&
               (name == "version" || name == "description" || name == "name")) {
        (name == "version"       ? repoVersion
         : name == "description" ? repoDescription
                                 : repoName) = value;
    } else if (section == "publisher" && name == "prefix") {
        orderedPublishers.LoadFromString(value, false);
    }
}
