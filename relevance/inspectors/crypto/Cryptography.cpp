// The "cryptography" type and its properties.
#include "relevance/inspectors/crypto/Cryptography.h"

#include "relevance/engine/contexts/InspectorFipsContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"

#include <utility>

namespace {

// A text of the snapshot, as a string; NoSuchObject when it is empty.
inspector_string TextOrNone(const std::string& text) {
    if (text.empty()) throw NoSuchObject();
    return AsInspectorString(ConstData(text.data(), text.size()));
}

// A null pointer becomes an empty string, since building a std::string from null is undefined;
// TextOrNone later reports that empty string as NoSuchObject.
std::string Copy(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

} // namespace

// The parameters hide the members of the same name, so each std::move here takes from the
// parameter, which is the constructor's own copy.
cryptography::cryptography(bool fipsMode, bool desiredFipsMode, std::string failureMessage,
                           std::string version)
    : fipsMode(fipsMode), desiredFipsMode(desiredFipsMode),
      failureMessage(std::move(failureMessage)), version(std::move(version)) {}

cryptography cryptography_of_world() {
    InspectorFipsData data;
    // The facts interface is a separate base of the host's context, hence a dynamic_cast rather
    // than a plain conversion. A null pointer casts to null, so a missing context and one without
    // the interface reach the same throw.
    const auto* context =
        dynamic_cast<const InspectorFipsContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    context->GetFipsData(data);
    // The texts arrive as plain C pointers; copying them lets the value outlive whatever memory
    // the context keeps them in.
    return cryptography(data.fipsMode, data.desiredFipsMode, Copy(data.fipsFailureMessage),
                        Copy(data.version));
}

boolean FipsMode_of(const cryptography& facts) {
    return boolean(facts.FipsMode());
}

boolean DFipsMode_of(const cryptography& facts) {
    return boolean(facts.DesiredFipsMode());
}

inspector_string FailureMessage_of(const cryptography& facts) {
    return TextOrNone(facts.FailureMessage());
}

inspector_string Version_of(const cryptography& facts) {
    return TextOrNone(facts.Version());
}

namespace {

using Text = inspector_string;

const Type<cryptography, FingerprintingChoice::notFingerprinted> cryptographyType;
// No dependency function is given, because the snapshot comes from the host's context and not from
// parameters. The properties below read only their cryptography value, so they can state
// DependsOnlyOnParameters.
const GlobalProperty<cryptography> ofWorld("cryptography", "cryptographies",
                                           &cryptography_of_world);
const Property<cryptography, boolean> fipsMode("fips mode", "fips modes", &FipsMode_of,
                                               DependsOnlyOnParameters);
const Property<cryptography, boolean> desiredFipsMode("desired fips mode", "desired fips modes",
                                                      &DFipsMode_of, DependsOnlyOnParameters);
const Property<cryptography, Text> failureMessage("fips mode failure message",
                                                  "fips mode failure messages", &FailureMessage_of,
                                                  DependsOnlyOnParameters);
const Property<cryptography, Text> version("version", "versions", &Version_of,
                                           DependsOnlyOnParameters);

} // namespace
