// Reading the dependency and summary catalogs and attaching their records to packages.
#include "relevance/inspectors/ips/IpsActionCatalogs.h"

#include "foundation/formats/jsonserial/JSONSerialize.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/ips/IpsCatalog.h"

namespace {

// Loads action lines from catalog files and turns them into records attached to packages, all
// during construction. The base constructor passes itself to ReadCatalogs to have `publishers`
// filled; the derived constructor then walks that map, and ProcessAction sorts each line into a
// setting or a dependency. This key can stand among the publishers and among the stems, and its
// value is a signature instead of catalog data, so both levels check for it.
const char* const signatureKey = "_SIGNATURE";

// The first value of the attribute, or an absent view.
ConstData FirstValue(const ips_action_attributes& attributes, const char* name) {
    // A missing attribute, one without values and one whose first value is empty all look the same
    // to a caller that tests IsEmpty.
    const auto found = attributes.find(name);
    if (found == attributes.end() || found->second.empty()) return ConstData();
    return found->second.front();
}

// A non-null result has at least one element, so callers may use front(). It points into
// `attributes` and is valid only as long as that map is.
const std::vector<ConstData>* Values(const ips_action_attributes& attributes, const char* name) {
    const auto found = attributes.find(name);
    return found == attributes.end() || found->second.empty() ? nullptr : &found->second;
}

// Calls set(name, values) for an accepted "set" action, and depend(fmri, type) for a "depend".
template <class Set, class Depend>
void ProcessAction(const std::string& action, Set set, Depend depend) {
    // The map is local to this call, and the set callback receives a reference to a vector inside
    // it, so a callback must not hold on to that reference after returning.
    ips_action_attributes attributes;
    const std::string keyword = ips_splitting_settings_utils::SplitKeywordEqualsValues(
        ConstData(action), attributes, ConstData(" "));
    if (keyword == "set") {
        const auto name = attributes.find("name");
        const std::vector<ConstData>* values = Values(attributes, "value");
        // A "set" without a name or without any value is dropped silently, as are lines with a
        // keyword other than the two handled here.
        if (name != attributes.end() && !name->second.empty() && values != nullptr)
            set(name->second.front(), *values);
    } else if (keyword == "depend") {
        const ConstData fmri = FirstValue(attributes, "fmri");
        const ConstData type = FirstValue(attributes, "type");
        // Both parts are required: a "depend" with an fmri but no type does not reach the
        // callback.
        if (!fmri.IsEmpty() && !type.IsEmpty()) depend(fmri, type);
    }
}

} // namespace

ips_action_catalog::ips_action_catalog(const ips_state_catalog_base& state, const char* fileName)
    : stateCatalog(state) {
    loaded = ReadCatalogs(state.CatalogDirectories(), fileName, state.Kind(), *this);
    // Throwing here ends construction, so the derived constructors do not go on to set up records
    // from a catalog that was not loaded.
    if (!loaded) throw NoSuchObject();
}

void ips_action_catalog::LoadDocument(const SharingPtr<JSONValue>& document) {
    for (const auto& [key, value] : Get<JSONObject>(document)) {
        const std::string publisherName = ipsjson::Key(key);
        if (publisherName == signatureKey) {
            ipsjson::SkipSignature(value);
            continue;
        }
        // Collected apart and moved into `publishers` once complete, so an exception halfway
        // through leaves the publisher's earlier entries in place. If one file lists stems a and b
        // and a later one only a, b is gone afterwards.
        ips_catalog_for_single_publisher stems;
        for (const auto& [stemKey, entries] : Get<JSONObject>(value)) {
            const std::string stem = ipsjson::Key(stemKey);
            if (stem == signatureKey) {
                ipsjson::SkipSignature(entries);
                continue;
            }
            auto& list = stems[stem];
            // Empties the list in case the stem has come up before in this object, so the last
            // occurrence wins and the entries are not joined.
            list.clear();
            for (const SharingPtr<JSONValue>& element : Get<JSONArray>(entries)) {
                // The reference stays valid while the entry is filled, because the list does not
                // grow again until the next element.
                ips_package_versions_with_unprocessed_actions& entry = list.emplace_back();
                BeginObject(element);
                entry.version = ipsjson::Text(ipsjson::Member(element, "version"));
                for (const SharingPtr<JSONValue>& action :
                     Get<JSONArray>(ipsjson::Member(element, "actions")))
                    entry.actions.push_back(ipsjson::Text(action));
                EndObject(element);
                // Checked once per version entry, so reading a large catalog can be interrupted
                // along the way.
                Check_For_Inspector_Interruption();
            }
        }
        publishers[publisherName] = std::move(stems);
    }
}

// The definition is in this source file, so only code here can instantiate the template; a caller
// elsewhere would not link.
template <class Visit>
void ips_action_catalog::ForEachEntry(Visit visit) const {
    for (const auto& [publisher, stems] : publishers)
        for (const auto& [stem, entries] : stems)
            for (const ips_package_versions_with_unprocessed_actions& entry : entries) {
                ips_fmri<false> fmri;
                fmri.SetFromPieces(publisher, stem, entry.version);
                // The FMRI text is built anew for each entry and passed straight in, so a visitor
                // that needs it later has to copy it.
                visit(fmri.FmriString(), entry);
            }
}

ips_dependency_catalog::ips_dependency_catalog(const ips_state_catalog_base& state)
    : ips_action_catalog(state, "catalog.dependency.C") {
    // Needs `publishers` to be filled, which the base constructor has done by now.
    SetupDependencies();
}

void ips_dependency_catalog::SetupDependencies() {
    ForEachEntry([&](const std::string& fmriText,
                     const ips_package_versions_with_unprocessed_dependencies& entry) {
        SharingPtr<ips_version_dependency_info> info(new ips_version_dependency_info());
        // The record is attached first and then filled through the same shared pointer. An entry
        // without usable actions therefore still gets its record, only an empty one.
        stateCatalog.SaveDependencyInfoForPackage(fmriText, info);
        for (const std::string& action : entry.actions)
            ProcessAction(
                action,
                [&](ConstData name, const std::vector<ConstData>& values) {
                    info->AddSetting(name, values);
                },
                [&](ConstData fmri, ConstData type) { info->AddDependency(fmri, type); });
    });
}

ips_summary_catalog::ips_summary_catalog(const ips_state_catalog_base& state)
    : ips_action_catalog(state, "catalog.summary.C") {
    SetupSummaries();
}

// Works like SetupDependencies, but the empty second callback discards "depend" lines, so just the
// "set" lines reach the record.
void ips_summary_catalog::SetupSummaries() {
    ForEachEntry([&](const std::string& fmriText,
                     const ips_package_versions_with_unprocessed_summaries& entry) {
        SharingPtr<ips_version_summary_info> info(new ips_version_summary_info());
        stateCatalog.SaveSummaryInfoForPackage(fmriText, info);
        for (const std::string& action : entry.actions)
            ProcessAction(
                action,
                [&](ConstData name, const std::vector<ConstData>& values) {
                    info->AddSetting(name, values);
                },
                [](ConstData, ConstData) {});
    });
}
