// The relevance "client_cryptography": whether the agent encrypts its reports, whether it
// should, and why encryption last failed, as the report sender last recorded them. There is no
// value before the first report has been prepared.
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorFipsContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Boolean.h"

#include <string>

namespace {

class client_cryptography {
public:
    static constexpr const char* inspectorTypeName = "client_cryptography";

    bool encryptReport = false;
    bool desiredEncryptReport = false;
    std::string encryptReportFailureMessage;
};

bool client_cryptography_of_world(InspectorResult<client_cryptography> result) {
    const auto* context =
        dynamic_cast<const InspectorFipsContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    InspectorFipsData data;
    context->GetFipsData(data);
    if (!data.encryptReportDataKnown) return false;
    const char* message = data.encryptReportFailureMessage;
    result.Construct(client_cryptography{data.encryptReport, data.desiredEncryptReport,
                                         message == nullptr ? std::string() : message});
    return true;
}

boolean EncryptReport(Of, const client_cryptography& facts) {
    return boolean(facts.encryptReport);
}

boolean DesiredEncryptReport(Of, const client_cryptography& facts) {
    return boolean(facts.desiredEncryptReport);
}

inspector_string EncryptReportFailureMessage(Of, const client_cryptography& facts) {
    if (facts.encryptReportFailureMessage.empty()) throw NoSuchObject();
    return UTF8ToInspectorString(StdToUTF8Ref(facts.encryptReportFailureMessage));
}

const Type<client_cryptography, FingerprintingChoice::notFingerprinted> clientCryptographyType;
const GlobalProperty<client_cryptography> ofWorld("client cryptography", "client cryptographies",
                                                  &client_cryptography_of_world);
const Prop encryptReport("encrypt report", "encrypt reports", &EncryptReport);
const Prop desiredEncryptReport("desired encrypt report", "desired encrypt reports",
                                &DesiredEncryptReport);
const Prop failureMessage("encrypt report failure message", "encrypt report failure messages",
                          &EncryptReportFailureMessage);

} // namespace
