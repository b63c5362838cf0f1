// The dependency catalog ("catalog.dependency.C") and the summary catalog ("catalog.summary.C")
// of a state catalog. Both files list, per publisher and package stem, version entries with
// action lines: {"<publisher>": {"<stem>": [{"version": "...", "actions": ["depend ...", ...]}]}}.
// Reading them is shared; each catalog then turns every entry into the record it attaches to
// the package of that FMRI: dependencies and settings, or summary, description and settings.
#pragma once

#include "foundation/core/threads/SharingPtr.h"
#include "foundation/formats/json/JSONValue.h"

#include <map>
#include <string>
#include <vector>

class ips_state_catalog_base;

struct ips_package_versions_with_unprocessed_actions {
    std::string version;
    std::vector<std::string> actions;
};
using ips_package_versions_with_unprocessed_dependencies =
    ips_package_versions_with_unprocessed_actions;
using ips_package_versions_with_unprocessed_summaries =
    ips_package_versions_with_unprocessed_actions;

class ips_action_catalog {
public:
    using ips_catalog_for_single_publisher =
        std::map<std::string, std::vector<ips_package_versions_with_unprocessed_actions>>;

    // Merges one parsed file: a publisher's or a stem's entries replace earlier ones whole.
    void LoadDocument(const SharingPtr<JSONValue>& document);

protected:
    // Reads `fileName` from the state catalog's folders of its kind. NoSuchObject for a file
    // that is JSON null; reading, parsing and typing errors pass through.
    ips_action_catalog(const ips_state_catalog_base& state, const char* fileName);

    // Calls visit(full FMRI text, entry) for each entry: publishers and stems ascending,
    // entries in file order.
    template <class Visit>
    void ForEachEntry(Visit visit) const;

    std::map<std::string, ips_catalog_for_single_publisher> publishers;
    bool loaded = false;
    const ips_state_catalog_base& stateCatalog;
};

class ips_dependency_catalog : public ips_action_catalog {
public:
    explicit ips_dependency_catalog(const ips_state_catalog_base& state);
    void SetupDependencies();
};

class ips_summary_catalog : public ips_action_catalog {
public:
    explicit ips_summary_catalog(const ips_state_catalog_base& state);
    void SetupSummaries();
};
