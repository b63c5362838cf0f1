// The "smf property group": its name (also its "string"), its properties (walked or by name),
// its non-persistent flag, its type and its FMRI.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/solaris/smf/SMFValues.h"
#include "relevance/types/core/Boolean.h"

namespace {

inspector_string name_of_smf_property_group(Of, const smf_property_group& g) {
    return SMFText(SolSCF::getName(*g.group));
}

inspector_string smf_property_group_as_string(const smf_property_group& g) {
    return name_of_smf_property_group(Of{}, g);
}

class smf_property_of_property_group_iterator
    : public SMFChildIterator<SolSCF::PropertyOfPropertyGroupIteratorTraits, smf_property> {
public:
    smf_property First(Of, const smf_property_group& g) { return Start(g.group); }
    smf_property Next(Of, const smf_property_group&) { return Step(); }
};

smf_property named_property_of_smf_property_group(const inspector_string& key, Of,
                                                  const smf_property_group& g) {
    auto property = SMFNamedChild(g.group, key, &SolSCF::getNamedProperty);
    return smf_property(property);
}

boolean nonpersistent_flag_of_smf_property_group(Of, const smf_property_group& g) {
    return boolean((SolSCF::getFlags(*g.group) & 1u) != 0);
}

inspector_string type_of_smf_property_group(Of, const smf_property_group& g) {
    return SMFText(SolSCF::getType(*g.group));
}

smf_fmri fmri_of_smf_property_group(Of, const smf_property_group& g) {
    std::string text = SolSCF::getFMRI(*g.group);
    return smf_fmri(text);
}

const Type<smf_property_group, FingerprintingChoice::notFingerprinted> smfPropertyGroupType;
const Prop nameOfSMFPropertyGroup("name", "names", &name_of_smf_property_group);
const Cast<smf_property_group, inspector_string>
    smfPropertyGroupAsString("string", &smf_property_group_as_string, DependsOnlyOnParameters);
const IteratedPropertyOfObject<smf_property_of_property_group_iterator, smf_property,
                               smf_property_group>
    propertiesOfSMFPropertyGroup("property", "properties",
                                 &smf_property_of_property_group_iterator::First,
                                 &smf_property_of_property_group_iterator::Next);
const Prop namedPropertyOfSMFPropertyGroup("property", "properties",
                                           &named_property_of_smf_property_group);
const Prop nonpersistentFlagOfSMFPropertyGroup("nonpersistent flag", "nonpersistent flags",
                                               &nonpersistent_flag_of_smf_property_group);
const Prop typeOfSMFPropertyGroup("type", "types", &type_of_smf_property_group);
const Prop fmriOfSMFPropertyGroup("fmri", "fmris", &fmri_of_smf_property_group);

} // namespace
