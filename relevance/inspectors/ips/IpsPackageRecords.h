// The records that the dependency and summary catalogs attach to a package version: its
// dependencies ("depend" actions) with the settings of its "set" actions, and its summary record.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/inspectors/ips/IpsFmri.h"
#include "relevance/inspectors/ips/IpsSettings.h"

#include <string>
#include <vector>

// One dependency: the FMRI text and type word as the action wrote them. Its partial FMRI is
// parsed from the text on first use; a copy starts with a copy of that FMRI's text.
class ips_single_version_dependency {
public:
    static constexpr const char* inspectorTypeName = "ips version dependency";

    ips_single_version_dependency() = default;
    ips_single_version_dependency(ConstData fmriText, ConstData type)
        : dependence(MakeString(fmriText)), dependenceType(MakeString(type)) {}

    const std::string& DependenceString() const { return dependence; }
    const std::string& DependenceType() const { return dependenceType; }
    // The FMRI of the dependence text, parsed at the first call.
    const ips_fmri<true>& FmriConstRef() const;

private:
    std::string dependence;
    mutable ips_fmri<true> fmri;
    std::string dependenceType;
};

class ips_version_dependency_info {
public:
    ips_single_version_dependency& AddDependency(ConstData fmriText, ConstData type);
    // One setting piece per value; "pkg.renamed" or "pkg.obsolete" with the value "true" set the
    // flag (never cleared). `values` is not empty.
    ips_setting_pieces& AddSetting(ConstData name, const std::vector<ConstData>& values);

    const std::vector<ips_single_version_dependency>& Dependencies() const { return dependencies; }
    const std::vector<ips_setting_pieces>& Settings() const { return settings; }
    bool Obsolete() const { return obsolete; }
    bool Renamed() const { return renamed; }

private:
    std::vector<ips_single_version_dependency> dependencies;
    std::vector<ips_setting_pieces> settings;
    bool obsolete = false;
    bool renamed = false;
};

class ips_version_summary_info {
public:
    // One setting piece per value; a non-empty "pkg.summary" or "pkg.description" value replaces
    // the text. `values` is not empty.
    ips_setting_pieces& AddSetting(ConstData name, const std::vector<ConstData>& values);

    const std::vector<ips_setting_pieces>& Settings() const { return settings; }
    const std::string& Summary() const { return summary; }
    const std::string& Description() const { return description; }

private:
    std::vector<ips_setting_pieces> settings;
    std::string summary;
    std::string description;
};
