// The per-version dependency and summary records.
#include "relevance/inspectors/ips/IpsPackageRecords.h"

namespace {

// Appends one piece per value (empty section) and calls `look` on each one appended.
template <class Look>
ips_setting_pieces& AppendSettings(std::vector<ips_setting_pieces>& settings, ConstData name,
                                   const std::vector<ConstData>& values, Look look) {
    for (const ConstData value : values) {
        settings.emplace_back(ConstData(), name, value);
        look(settings.back());
    }
    return settings.back();
}

} // namespace

const ips_fmri<true>& ips_single_version_dependency::FmriConstRef() const {
    if (fmri.FmriString().empty()) fmri.SetFmriString(dependence);
    return fmri;
}

ips_single_version_dependency& ips_version_dependency_info::AddDependency(ConstData fmriText,
                                                                          ConstData type) {
    dependencies.emplace_back(fmriText, type);
    return dependencies.back();
}

ips_setting_pieces& ips_version_dependency_info::AddSetting(ConstData name,
                                                            const std::vector<ConstData>& values) {
    return AppendSettings(settings, name, values, [&](const ips_setting_pieces& piece) {
        if (piece.SettingValue() != "true") return;
        if (piece.SettingName() == "pkg.renamed") renamed = true;
        if (piece.SettingName() == "pkg.obsolete") obsolete = true;
    });
}

ips_setting_pieces& ips_version_summary_info::AddSetting(ConstData name,
                                                         const std::vector<ConstData>& values) {
    return AppendSettings(settings, name, values, [&](const ips_setting_pieces& piece) {
        if (piece.SettingValue().empty()) return;
        if (piece.SettingName() == "pkg.summary") summary = piece.SettingValue();
        if (piece.SettingName() == "pkg.description") description = piece.SettingValue();
    });
}
