// Loading, ordering and indexing the base catalogs of an image or repository.
#include "relevance/inspectors/ips/IpsCatalog.h"

#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/formats/jsonserial/JSONSerialize.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/readers/MonitoringReaders.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/ips/IpsActionCatalogs.h"

#include <algorithm>

namespace {

// Lets a long catalog read be interrupted by the evaluation that asked for it.
struct MonitoredReadingStruct : RepetitiveOperationMonitor {
    // Called by the monitored reader while a file is read, so a pending interruption ends the read
    // with whatever this check raises.
    void CheckOperation() const override { Check_For_Inspector_Interruption(); }
};

const char* const signatureKey = "_SIGNATURE";

// Position in this table is the index into MetaData::flags, and UpdateStates and Has both rely on
// it, so a new state needs an entry here and a larger flags array. The numbers have gaps, which is
// why they are not used as indexes: altSource is 101 but sits at position 11.
constexpr ips_versioned_package::MetaData::PkgState stateOrder[12] = {
    ips_versioned_package::MetaData::known,      ips_versioned_package::MetaData::unknown,
    ips_versioned_package::MetaData::installed,  ips_versioned_package::MetaData::uninstalled,
    ips_versioned_package::MetaData::upgradable, ips_versioned_package::MetaData::v0,
    ips_versioned_package::MetaData::v1,         ips_versioned_package::MetaData::obsolete,
    ips_versioned_package::MetaData::renamed,    ips_versioned_package::MetaData::unsupported,
    ips_versioned_package::MetaData::frozen,     ips_versioned_package::MetaData::altSource,
};

// The result points into `text` without copying, so the text must outlive it.
UStringRef<UTF8> Utf8(const char* text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return UStringRef<UTF8>(bytes, bytes + std::char_traits<char>::length(text));
}

} // namespace

namespace ipsjson {

// The reference returned lies inside the object node, so the node must stay alive while it is
// used.
const SharingPtr<JSONValue>& Member(const SharingPtr<JSONValue>& object, const char* key) {
    const JSONObject& members = Get<JSONObject>(object);
    const auto member = members.find(Utf8(key));
    if (member == members.end()) throw NoSuchJSONValue();
    return member->second;
}

std::string Text(const SharingPtr<JSONValue>& node) {
    const UStringRef<UTF8> text = Get<JSONString>(node).Text();
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

std::string Key(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

void SkipSignature(const SharingPtr<JSONValue>& node) {
    BeginObject(node);
    // The text is read only for its checks: a missing "sha-1" or one that is not a string throws,
    // and the value is dropped.
    static_cast<void>(Text(Member(node, "sha-1")));
    EndObject(node);
}

} // namespace ipsjson

// Every catalog document goes through here by way of ReadCatalogs, so each read can be
// interrupted.
SharingPtr<JSONValue> MonitoredParseJSONToTree(const std::string& path) {
    static const MonitoredReadingStruct monitor;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
    const FileLocation location(UStringRef<UTF8>(bytes, bytes + path.size()));
    const FileReadingPath reading(location, false);
    MonitoringFileReader reader(reading, 0, monitor);
    return ParseJSONToTree(reader);
}

// The states [0, 2] set flags[0] (known) and flags[2] (installed) and clear the other ten. A
// number without an entry in stateOrder stays in `states` but sets no flag.
void ips_versioned_package::MetaData::UpdateStates() {
    for (std::size_t i = 0; i < std::size(stateOrder); ++i)
        flags[i] = std::find(states.begin(), states.end(), stateOrder[i]) != states.end();
}

// Reads what UpdateStates last computed, so a change to `states` shows only after another
// UpdateStates. The state must be one of those in stateOrder, since its position there is the
// index: altSource reads flags[11].
bool ips_versioned_package::MetaData::Has(PkgState state) const {
    const auto* at = std::find(std::begin(stateOrder), std::end(stateOrder), state);
    return flags[at - std::begin(stateOrder)];
}

bool ips_versioned_package::operator<(const ips_versioned_package& other) const {
    return ips_fmri_base::CompareFmris(fmri, other.fmri) < 0;
}

SharingPtr<ips_version_dependency_info> ips_versioned_package::GetDependencyInfo() const {
    // Called for its effect: loading the catalog attaches records to the packages through
    // SaveDependencyInfoForPackage, which may fill this one. It goes through a plain pointer to
    // the owning state catalog, which must therefore still exist.
    if (!dependencyInfo) static_cast<void>(stateCatalog->GetDependencyCatalog());
    // Still empty means the catalog had nothing for this version. Storing an empty record lets
    // later calls return at once and spares callers a null check.
    if (!dependencyInfo) dependencyInfo.Reset(new ips_version_dependency_info());
    return dependencyInfo;
}

SharingPtr<ips_version_summary_info> ips_versioned_package::GetSummaryInfo() const {
    // Works as GetDependencyInfo does, with the summary catalog and SaveSummaryInfoForPackage.
    if (!summaryInfo) static_cast<void>(stateCatalog->GetSummaryCatalog());
    if (!summaryInfo) summaryInfo.Reset(new ips_version_summary_info());
    return summaryInfo;
}

// Expects to run once per catalog, after its packages are loaded: `versions` and `all` are
// appended to and never cleared, so a second run would list each version twice.
void ips_catalog_base::SetPublisherAndFmris(const std::string& publisherName,
                                            std::vector<ips_package_share>& all,
                                            std::map<std::string, ips_package_share>& index) {
    publisher = publisherName;
    for (auto& [name, list] : packages) {
        // The whole list needs its FMRIs before the sort below, because operator< compares nothing
        // else.
        for (const ips_package_share& package : list) {
            package->fmri.SetFromPieces(publisher, name, package->versionText);
            package->metadata.UpdateStates();
            package->versionCount = static_cast<std::uint32_t>(list.size());
        }
        // Entries that compare equal keep the order of the file. The comparison throws
        // NoSuchObject for a version piece that is not a number, which ends the load.
        std::stable_sort(
            list.begin(), list.end(),
            [](const ips_package_share& a, const ips_package_share& b) { return *a < *b; });
        // Ordinals start at 1 for the lowest version, so of three versions the newest has ordinal
        // 3 and versionCount 3.
        std::uint32_t ordinal = 0;
        for (const ips_package_share& package : list) {
            package->versionOrdinal = ++ordinal;
            versions.push_back(package);
            all.push_back(package);
            // If two entries have the same FMRI text, the index keeps the later one, while
            // `versions` and `all` hold both.
            index[package->fmri.FmriString()] = package;
        }
        Check_For_Inspector_Interruption();
    }
}

ips_state_catalog_base::ips_state_catalog_base(std::string rootPath,
                                               std::vector<ips_catalog_directory> catalogFolders,
                                               CatalogSubdirectoryType catalogKind)
    : root(std::move(rootPath)), folders(std::move(catalogFolders)), kind(catalogKind) {
    // Uses the members, since the parameters have been moved from. ReadCatalogs calls back into
    // LoadDocument on this object, which reads `kind`, so that must be set by now.
    loaded = ReadCatalogs(folders, "catalog.base.C", kind, *this);
    if (!loaded) throw NoSuchObject();
    // Waits until every folder is merged: a later document can replace a publisher, and packages
    // listed earlier would stay behind in allVersions and fmriIndex.
    SetFmris();
}

// Defined here because the header only declares the dependency and summary catalogs, and
// destroying a unique_ptr needs the complete type.
ips_state_catalog_base::~ips_state_catalog_base() = default;

void ips_state_catalog_base::LoadDocument(const SharingPtr<JSONValue>& document) {
    for (const auto& [key, value] : Get<JSONObject>(document)) {
        const std::string publisherName = ipsjson::Key(key);
        // The signature record sits beside the publishers under a reserved key, so it has to be
        // taken out before the value is read as a publisher. The same holds for the package names
        // below.
        if (publisherName == signatureKey) {
            ipsjson::SkipSignature(value);
            continue;
        }
        // Built apart and moved in whole at the end, so an error part way leaves this publisher's
        // earlier entry untouched.
        ips_catalog_base catalog;
        for (const auto& [packageKey, entries] : Get<JSONObject>(value)) {
            const std::string packageName = ipsjson::Key(packageKey);
            if (packageName == signatureKey) {
                ipsjson::SkipSignature(entries);
                continue;
            }
            std::vector<ips_package_share>& list = catalog.packages[packageName];
            list.clear();
            for (const SharingPtr<JSONValue>& entry : Get<JSONArray>(entries)) {
                // The package keeps the address of this catalog, one reason why the catalog can be
                // neither copied nor assigned.
                ips_package_share package(new ips_versioned_package(*this));
                BeginObject(entry);
                package->signature = ipsjson::Text(ipsjson::Member(entry, "signature-sha-1"));
                package->versionText = ipsjson::Text(ipsjson::Member(entry, "version"));
                // Only image catalogs have their states read. Versions from a repository keep an
                // empty list, so all their flags are false.
                if (kind == imageCatalogFolder) {
                    const SharingPtr<JSONValue>& metadata = ipsjson::Member(entry, "metadata");
                    BeginObject(metadata);
                    JSONLoadContainer(ipsjson::Member(metadata, "states"),
                                      package->metadata.states);
                    EndObject(metadata);
                }
                EndObject(entry);
                list.push_back(std::move(package));
                Check_For_Inspector_Interruption();
            }
        }
        // Replaces the publisher's packages from an earlier folder altogether; the two lists are
        // not joined.
        publishers[publisherName] = std::move(catalog);
    }
}

void ips_state_catalog_base::SetFmris() {
    // The map hands out publishers in name order, which makes allVersions run by publisher, then
    // package name, then ascending version.
    for (auto& [name, catalog] : publishers)
        catalog.SetPublisherAndFmris(name, allVersions, fmriIndex);
}

const ips_dependency_catalog& ips_state_catalog_base::GetDependencyCatalog() const {
    // The pointer is set only once the constructor has returned. If it throws, the next call tries
    // again; while it runs, a call to this method would start a second construction.
    if (!dependencyCatalog) dependencyCatalog = std::make_unique<ips_dependency_catalog>(*this);
    return *dependencyCatalog;
}

const ips_summary_catalog& ips_state_catalog_base::GetSummaryCatalog() const {
    if (!summaryCatalog) summaryCatalog = std::make_unique<ips_summary_catalog>(*this);
    return *summaryCatalog;
}

void ips_state_catalog_base::SaveDependencyInfoForPackage(
    const std::string& fmriText, SharingPtr<ips_version_dependency_info> info) const {
    const auto found = fmriIndex.find(fmriText);
    if (found != fmriIndex.end()) found->second->dependencyInfo = std::move(info);
}

void ips_state_catalog_base::SaveSummaryInfoForPackage(
    const std::string& fmriText, SharingPtr<ips_version_summary_info> info) const {
    const auto found = fmriIndex.find(fmriText);
    if (found != fmriIndex.end()) found->second->summaryInfo = std::move(info);
}
