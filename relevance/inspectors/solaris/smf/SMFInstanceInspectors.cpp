// The "smf instance": its name (also its "string"), its own property groups (walked or by name)
// and its FMRI; and the "parent instance" of a property group.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/solaris/smf/SMFValues.h"

namespace {

inspector_string name_of_smf_instance(Of, const smf_instance& i) {
    return SMFText(SolSCF::getName(*i.instance));
}

inspector_string smf_instance_as_string(const smf_instance& i) {
    return name_of_smf_instance(Of{}, i);
}

class smf_property_group_of_instance_iterator
    : public SMFChildIterator<SolSCF::PropertyGroupOfInstanceIteratorTraits, smf_property_group> {
public:
    smf_property_group First(Of, const smf_instance& i) { return Start(i.instance); }
    smf_property_group Next(Of, const smf_instance&) { return Step(); }
};

smf_property_group named_property_group_of_smf_instance(const inspector_string& key, Of,
                                                        const smf_instance& i) {
    auto group = SMFNamedChild<SolSCF::PropertyGroup, SolSCF::Instance>(i.instance, key,
                                                                        &SolSCF::getNamedPG);
    return smf_property_group(group);
}

smf_fmri fmri_of_smf_instance(Of, const smf_instance& i) {
    std::string text = SolSCF::getFMRI(*i.instance);
    return smf_fmri(text);
}

smf_instance parent_instance_of_smf_property_group(Of, const smf_property_group& g) {
    auto instance = SolSCF::Instance::create(g.group->localScope(), true);
    if (SolSCF::getParentInstance(*g.group, *instance)) throw NoSuchObject();
    return smf_instance(instance);
}

const Type<smf_instance, FingerprintingChoice::notFingerprinted> smfInstanceType;
const Prop nameOfSMFInstance("name", "names", &name_of_smf_instance);
const Cast<smf_instance, inspector_string> smfInstanceAsString("string", &smf_instance_as_string,
                                                               DependsOnlyOnParameters);
const IteratedPropertyOfObject<smf_property_group_of_instance_iterator, smf_property_group,
                               smf_instance>
    propertyGroupsOfSMFInstance("property group", "property groups",
                                &smf_property_group_of_instance_iterator::First,
                                &smf_property_group_of_instance_iterator::Next);
const Prop namedPropertyGroupOfSMFInstance("property group", "property groups",
                                           &named_property_group_of_smf_instance);
const Prop fmriOfSMFInstance("fmri", "fmris", &fmri_of_smf_instance);
const Prop parentInstanceOfSMFPropertyGroup("parent instance", "parent instances",
                                            &parent_instance_of_smf_property_group);

} // namespace
