// Reading the string operand of a relation as a version or an FMRI.
#include "relevance/inspectors/ips/IpsRelations.h"

namespace {

ips_fmri_version_and_time VersionOf(ConstData text) {
    ips_fmri_version_and_time parsed;
    parsed.SetVersionAndTimeString(MakeString(text));
    return parsed;
}

// A fresh exact FMRI given the text; whether it parsed is not consulted.
void ParseFmri(ips_fmri<false>& parsed, ConstData text) {
    parsed.SetFmriString(MakeString(text));
}

} // namespace

int IpsOrder(const ips_fmri_version_and_time& value, ConstData text) {
    return ips_fmri_version_and_time::CompareVersAndTime(value, VersionOf(text), false, false);
}

int IpsOrder(ConstData text, const ips_fmri_version_and_time& value) {
    return ips_fmri_version_and_time::CompareVersAndTime(VersionOf(text), value, false, false);
}

int IpsOrder(const ips_fmri_base& value, ConstData text) {
    ips_fmri<false> parsed;
    ParseFmri(parsed, text);
    return ips_fmri_base::CompareFmris(value, parsed);
}

int IpsOrder(ConstData text, const ips_fmri_base& value) {
    ips_fmri<false> parsed;
    ParseFmri(parsed, text);
    return ips_fmri_base::CompareFmris(parsed, value);
}
