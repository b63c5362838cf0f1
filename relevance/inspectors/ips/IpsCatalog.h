// The state catalog of an IPS image or repository: the base catalogs ("catalog.base.C") of its
// catalog folders merged by publisher, each entry a versioned package with its exact FMRI, its
// state flags and its rank among the versions of the same package, indexed by FMRI text. It
// also owns the dependency and summary catalogs, made on first demand.
//
// Catalog files are JSON: {"_SIGNATURE": {...}, "<publisher>": {"_SIGNATURE": {...},
// "<package>": [{"signature-sha-1": "...", "version": "...", "metadata": {"states": [0, 2]}}]}}.
// Texts are kept as the file's UTF-8 bytes.
#pragma once

#include "foundation/core/threads/SharingPtr.h"
#include "foundation/formats/json/JSONValue.h"
#include "relevance/inspectors/ips/IpsFmri.h"
#include "relevance/inspectors/ips/IpsPackageRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The kind of a catalog folder: an image's "state/known/" or a repository publisher's "catalog".
enum CatalogSubdirectoryType { imageCatalogFolder = 0, repositoryCatalogFolder = 1 };

struct ips_catalog_directory {
    CatalogSubdirectoryType kind;
    std::string path; // ends in "/"
};

class ips_state_catalog_base;
class ips_dependency_catalog;
class ips_summary_catalog;

// One version of one package as a state catalog lists it.
class ips_versioned_package {
public:
    struct MetaData {
        enum PkgState : long long {
            known = 0,
            unknown = 1,
            installed = 2,
            uninstalled = 3,
            upgradable = 4,
            v0 = 6,
            v1 = 7,
            obsolete = 8,
            renamed = 9,
            unsupported = 10,
            frozen = 11,
            altSource = 101,
        };
        std::vector<long long> states;
        bool flags[12] = {};

        // Sets each flag to whether its state number is in the list.
        void UpdateStates();
        bool Has(PkgState state) const;
    };

    explicit ips_versioned_package(const ips_state_catalog_base& owner) : stateCatalog(&owner) {}

    // Ordered by CompareFmris of the FMRIs.
    bool operator<(const ips_versioned_package& other) const;

    // The record attached by the dependency (summary) catalog, loading that catalog on first
    // need; a version that the catalog does not name gets an empty record.
    SharingPtr<ips_version_dependency_info> GetDependencyInfo() const;
    SharingPtr<ips_version_summary_info> GetSummaryInfo() const;

    std::string signature;
    std::string versionText;
    MetaData metadata;
    ips_fmri<false> fmri;
    std::uint32_t versionCount = 0;
    std::uint32_t versionOrdinal = 0;
    mutable SharingPtr<ips_version_dependency_info> dependencyInfo;
    mutable SharingPtr<ips_version_summary_info> summaryInfo;
    const ips_state_catalog_base* stateCatalog;
};

using ips_package_share = SharingPtr<ips_versioned_package>;

// One publisher's part of the base catalog.
class ips_catalog_base {
public:
    // Gives every version its FMRI, flags, count and ordinal, in name order and ascending version
    // order (a stable sort), and appends them to `all` and `index`.
    void SetPublisherAndFmris(const std::string& publisherName, std::vector<ips_package_share>& all,
                              std::map<std::string, ips_package_share>& index);

    std::map<std::string, std::vector<ips_package_share>> packages;
    std::vector<ips_package_share> versions;
    std::string publisher;
};

class ips_state_catalog_base {
public:
    // Reads "catalog.base.C" of every folder of `kind`. NoSuchObject for a catalog that is JSON
    // null; the reader's, parser's and JSON typing errors (JSONTypeMismatch, NoSuchJSONValue)
    // pass through; NoSuchObject when two versions cannot be ordered.
    ips_state_catalog_base(std::string root, std::vector<ips_catalog_directory> folders,
                           CatalogSubdirectoryType kind);
    ~ips_state_catalog_base();
    ips_state_catalog_base(const ips_state_catalog_base&) = delete;
    ips_state_catalog_base& operator=(const ips_state_catalog_base&) = delete;

    const std::vector<ips_package_share>& AllVersions() const { return allVersions; }
    const std::map<std::string, ips_catalog_base>& PublisherCatalogs() const { return publishers; }
    const std::map<std::string, ips_package_share>& FmriIndex() const { return fmriIndex; }
    const std::vector<ips_catalog_directory>& CatalogDirectories() const { return folders; }
    CatalogSubdirectoryType Kind() const { return kind; }

    // The dependency (summary) catalog, made at the first call; a failure keeps nothing.
    const ips_dependency_catalog& GetDependencyCatalog() const;
    const ips_summary_catalog& GetSummaryCatalog() const;
    // Attaches the record to the package whose FMRI text is `fmriText`, if any.
    void SaveDependencyInfoForPackage(const std::string& fmriText,
                                      SharingPtr<ips_version_dependency_info> info) const;
    void SaveSummaryInfoForPackage(const std::string& fmriText,
                                   SharingPtr<ips_version_summary_info> info) const;

    // Merges one parsed catalog document (a later publisher replaces an earlier one).
    void LoadDocument(const SharingPtr<JSONValue>& document);

private:
    void SetFmris();

    bool loaded = false;
    std::map<std::string, ips_catalog_base> publishers;
    std::vector<ips_package_share> allVersions;
    std::map<std::string, ips_package_share> fmriIndex;
    std::string root;
    std::vector<ips_catalog_directory> folders;
    CatalogSubdirectoryType kind;
    mutable std::unique_ptr<ips_dependency_catalog> dependencyCatalog;
    mutable std::unique_ptr<ips_summary_catalog> summaryCatalog;
};

// The parsed JSON document of the file at the native path, read through a reader that checks
// for an interruption of the evaluation before every chunk.
SharingPtr<JSONValue> MonitoredParseJSONToTree(const std::string& path);

// Reads `fileName` in every folder of `kind`, in order, into `target` (its LoadDocument).
// False, at once, for a document that is JSON null; true otherwise (also without folders).
template <class Target>
bool ReadCatalogs(const std::vector<ips_catalog_directory>& folders, const char* fileName,
                  CatalogSubdirectoryType kind, Target& target) {
    for (const ips_catalog_directory& folder : folders) {
        if (folder.kind != kind) continue;
        const SharingPtr<JSONValue> document = MonitoredParseJSONToTree(folder.path + fileName);
        if (document->IsNull()) return false;
        target.LoadDocument(document);
    }
    return true;
}

// JSON reading helpers shared by the catalogs.
namespace ipsjson {
// The member `key` of an object node; JSONTypeMismatch for another kind, NoSuchJSONValue when
// it is missing.
const SharingPtr<JSONValue>& Member(const SharingPtr<JSONValue>& object, const char* key);
// The bytes of a string node; JSONTypeMismatch for another kind.
std::string Text(const SharingPtr<JSONValue>& node);
// The bytes of an object member's key.
std::string Key(UStringRef<UTF8> key);
// Checks the form of a "_SIGNATURE" record (an object with the string "sha-1") and drops it.
void SkipSignature(const SharingPtr<JSONValue>& node);
} // namespace ipsjson
