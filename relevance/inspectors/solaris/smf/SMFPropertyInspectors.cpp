// The "smf property": its name (also its "string"), its values, its type and its FMRI.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/solaris/smf/SMFValues.h"

namespace {

inspector_string name_of_smf_property(Of, const smf_property& p) {
    return SMFText(SolSCF::getName(*p.property));
}

inspector_string smf_property_as_string(const smf_property& p) {
    return name_of_smf_property(Of{}, p);
}

class smf_value_of_property_iterator
    : public SMFChildIterator<SolSCF::ValueOfPropertyIteratorTraits, smf_value> {
public:
    smf_value First(Of, const smf_property& p) { return Start(p.property); }
    smf_value Next(Of, const smf_property&) { return Step(); }
};

inspector_string type_of_smf_property(Of, const smf_property& p) {
    return SMFText(SolSCF::typeAsString(SolSCF::getType(*p.property)));
}

smf_fmri fmri_of_smf_property(Of, const smf_property& p) {
    std::string text = SolSCF::getFMRI(*p.property);
    return smf_fmri(text);
}

const Type<smf_property, FingerprintingChoice::notFingerprinted> smfPropertyType;
const Prop nameOfSMFProperty("name", "names", &name_of_smf_property);
const Cast<smf_property, inspector_string> smfPropertyAsString("string", &smf_property_as_string,
                                                               DependsOnlyOnParameters);
const IteratedPropertyOfObject<smf_value_of_property_iterator, smf_value, smf_property>
    valuesOfSMFProperty("value", "values", &smf_value_of_property_iterator::First,
                        &smf_value_of_property_iterator::Next);
const Prop typeOfSMFProperty("type", "types", &type_of_smf_property);
const Prop fmriOfSMFProperty("fmri", "fmris", &fmri_of_smf_property);

} // namespace
