// The "smf service": its name (also its "string") and its FMRI; and the "smf fmri" with its
// "string".
#include "relevance/engine/templates/CastRegistration.h"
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

inspector_string smf_fmri_as_string(const smf_fmri& fmri) {
    return SMFText(fmri.fmri);
}

const Type<smf_service, FingerprintingChoice::notFingerprinted> smfServiceType;
const Type<smf_fmri, FingerprintingChoice::notFingerprinted> smfFMRIType;
const Prop nameOfSMFService("name", "names", &name_of_smf_service);
const Cast<smf_service, inspector_string> smfServiceAsString("string", &smf_service_as_string,
                                                             DependsOnlyOnParameters);
const Prop fmriOfSMFService("fmri", "fmris", &fmri_of_smf_service);
const Cast<smf_fmri, inspector_string> smfFMRIAsString("string", &smf_fmri_as_string,
                                                       DependsOnlyOnParameters);

} // namespace
