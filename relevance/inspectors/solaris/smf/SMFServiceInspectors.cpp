// The "smf service": its name (also its "string"), its instances and property groups (walked or
// by name) and its FMRI; the "parent service" of an instance or a property group; and the
// "smf fmri" with its "string".
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/solaris/smf/SMFValues.h"

namespace {

inspector_string name_of_smf_service(Of, const smf_service& service) {
    return SMFText(SolSCF::getName(*service.service));
}

inspector_string smf_service_as_string(const smf_service& service) {
    return name_of_smf_service(Of{}, service);
}

smf_fmri fmri_of_smf_service(Of, const smf_service& service) {
    std::string text = SolSCF::getFMRI(*service.service);
    return smf_fmri(text);
}

class smf_instance_of_service_iterator
    : public SMFChildIterator<SolSCF::InstanceOfServiceIteratorTraits, smf_instance> {
public:
    smf_instance First(Of, const smf_service& s) { return Start(s.service); }
    smf_instance Next(Of, const smf_service&) { return Step(); }
};

class smf_property_group_of_service_iterator
    : public SMFChildIterator<SolSCF::PropertyGroupOfServiceIteratorTraits, smf_property_group> {
public:
    smf_property_group First(Of, const smf_service& s) { return Start(s.service); }
    smf_property_group Next(Of, const smf_service&) { return Step(); }
};

smf_instance named_instance_of_smf_service(const inspector_string& key, Of, const smf_service& s) {
    auto instance = SMFNamedChild(s.service, key, &SolSCF::getNamedInstance);
    return smf_instance(instance);
}

smf_property_group named_property_group_of_smf_service(const inspector_string& key, Of,
                                                       const smf_service& s) {
    auto group =
        SMFNamedChild<SolSCF::PropertyGroup, SolSCF::Service>(s.service, key, &SolSCF::getNamedPG);
    return smf_property_group(group);
}

smf_service parent_service_of_smf_instance(Of, const smf_instance& i) {
    auto service = SolSCF::Service::create(i.instance->localScope(), true);
    SolSCF::getParent(*i.instance, *service);
    return smf_service(service);
}

smf_service parent_service_of_smf_property_group(Of, const smf_property_group& g) {
    auto service = SolSCF::Service::create(g.group->localScope(), true);
    if (SolSCF::getParentService(*g.group, *service)) throw NoSuchObject();
    return smf_service(service);
}

inspector_string smf_fmri_as_string(const smf_fmri& fmri) {
    return SMFText(fmri.fmri);
}

const Type<smf_service, FingerprintingChoice::notFingerprinted> smfServiceType;
const Type<smf_fmri, FingerprintingChoice::notFingerprinted> smfFMRIType;
const Prop nameOfSMFService("name", "names", &name_of_smf_service);
const Cast<smf_service, inspector_string> smfServiceAsString("string", &smf_service_as_string,
                                                             DependsOnlyOnParameters);
const IteratedPropertyOfObject<smf_instance_of_service_iterator, smf_instance, smf_service>
    instancesOfSMFService("instance", "instances", &smf_instance_of_service_iterator::First,
                          &smf_instance_of_service_iterator::Next);
const IteratedPropertyOfObject<smf_property_group_of_service_iterator, smf_property_group,
                               smf_service>
    propertyGroupsOfSMFService("property group", "property groups",
                               &smf_property_group_of_service_iterator::First,
                               &smf_property_group_of_service_iterator::Next);
const Prop namedInstanceOfSMFService("instance", "instances", &named_instance_of_smf_service);
const Prop namedPropertyGroupOfSMFService("property group", "property groups",
                                          &named_property_group_of_smf_service);
const Prop fmriOfSMFService("fmri", "fmris", &fmri_of_smf_service);
const Prop parentServiceOfSMFInstance("parent service", "parent services",
                                      &parent_service_of_smf_instance);
const Prop parentServiceOfSMFPropertyGroup("parent service", "parent services",
                                           &parent_service_of_smf_property_group);
const Cast<smf_fmri, inspector_string> smfFMRIAsString("string", &smf_fmri_as_string,
                                                       DependsOnlyOnParameters);

} // namespace
