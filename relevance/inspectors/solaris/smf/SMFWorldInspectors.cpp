// The world's "smf" object and the services of the repository's local scope: all of them, in
// the repository's order, or one by name. "smf" itself needs no library and always exists.
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/solaris/smf/SMFValues.h"

namespace {

smf smf_of_world() {
    return smf();
}

class smf_service_iterator : public SolSCF::IteratorWrapper<SolSCF::ServiceIteratorTraits> {
public:
    smf_service First(Of, const smf&) {
        const auto scope = SolSCF::LocalScope::create(true);
        init(scope, scope, true);
        return Next(Of{}, smf());
    }
    smf_service Next(Of, const smf&) {
        auto service = SolSCF::Service::create(scope_, true);
        if (!next(*service)) throw NoSuchObject();
        return smf_service(service);
    }
};

smf_service named_service_of_smf(const inspector_string& key, Of, const smf&) {
    const std::string name = SMFName(key);
    auto service = SolSCF::Service::create(SolSCF::LocalScope::create(true), true);
    if (SolSCF::getNamedService(*service->localScope(), name.c_str(), *service))
        throw NoSuchObject();
    return smf_service(service);
}

const Type<smf, FingerprintingChoice::notFingerprinted> smfType;
const Prop smfOfWorld("smf", "smfs", &smf_of_world);
const IteratedPropertyOfObject<smf_service_iterator, smf_service, smf>
    servicesOfSMF("service", "services", &smf_service_iterator::First, &smf_service_iterator::Next);
const Prop namedServiceOfSMF("service", "services", &named_service_of_smf);

} // namespace
