// The relevance "license": the deployment's parameters as the action-site masthead names them
// (organisation, e-mail address, common name, gather URL, whether FIPS cryptography is required,
// the report encryption certificate, the hash algorithms allowed for signatures and downloads)
// with the agent's TLS cipher list. "client license" and "zel license" take a snapshot of the
// deployment context each time; a value keeps what it held when it was taken.
#include "agent/inspectors/deployment/DeploymentSnapshot.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/html/HTMLEscaping.h"
#include "relevance/types/certificate/X509Certificate.h"
#include "relevance/types/core/Boolean.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

class license : public InspectorDeploymentData {
public:
    static constexpr const char* inspectorTypeName = "license";
};

// The algorithm name whose presence among the signature algorithms marks the deployment as not
// enhanced.
const std::string sha1Name = "sha1";

inspector_string TextOf(const std::string& text) {
    return UTF8ToInspectorString(StdToUTF8Ref(text));
}

inspector_string NonEmpty(const std::string& text) {
    if (text.empty()) throw NoSuchObject();
    return TextOf(text);
}

license ClientLicense() {
    license value;
    static_cast<InspectorDeploymentData&>(value) = DeploymentSnapshot();
    return value;
}

inspector_string Organization(Of, const license& value) {
    return NonEmpty(value.organization);
}
inspector_string EmailAddress(Of, const license& value) {
    return HTMLUnescaped(NonEmpty(value.emailAddress));
}
inspector_string CommonName(Of, const license& value) {
    return NonEmpty(value.commonName);
}
inspector_string GatherURL(Of, const license& value) {
    return NonEmpty(value.gatherURLPath);
}
boolean FipsMode(Of, const license& value) {
    return boolean(value.fipsRequired);
}
x509_certificate EncryptionCertificate(Of, const license& value) {
    if (!value.hasEncryptionCertificate) throw NoSuchObject();
    return x509_certificate(value.encryptionCertificate);
}
inspector_string EffectiveDHA(Of, const license& value) {
    return TextOf(value.effectiveDownloadHashAlgorithm);
}
inspector_string EffectiveSHA(Of, const license& value) {
    return TextOf(value.effectiveSignatureHashAlgorithm);
}
// Exact bytes: "SHA1" is not "sha1". "sha256 download" asks the same of the signature list.
boolean EnhancedSecurity(Of, const license& value) {
    const std::vector<std::string>& list = value.signatureHashAlgorithms;
    return boolean(std::find(list.begin(), list.end(), sha1Name) == list.end());
}
boolean Sha2Download(Of, const license& value) {
    return EnhancedSecurity(Of(), value);
}
inspector_string TlsCipherListRelevance(Of, const license& value) {
    return TextOf(value.tlsCipherList);
}

// Each name of one of the value's algorithm lists, in list order, from a copy of the list.
template <std::vector<std::string> InspectorDeploymentData::*list>
class vec_string_enumerator_by_copy {
public:
    inspector_string First(Of, const license& value) {
        names = value.*list;
        cursor = 0;
        return Next(Of(), value);
    }
    inspector_string Next(Of, const license&) {
        if (cursor >= names.size()) throw NoSuchObject();
        return TextOf(names[cursor++]);
    }

private:
    std::vector<std::string> names;
    std::size_t cursor = 0;
};

using DownloadHashAlgoSource =
    vec_string_enumerator_by_copy<&InspectorDeploymentData::downloadHashAlgorithms>;
using SignatureHashAlgoSource =
    vec_string_enumerator_by_copy<&InspectorDeploymentData::signatureHashAlgorithms>;

const Type<license, FingerprintingChoice::notFingerprinted> licenseType;
const Prop organization("organization", "organizations", &Organization, DependsOnlyOnParameters);
const Prop emailAddress("email address", "email addresses", &EmailAddress, DependsOnlyOnParameters);
const Prop commonName("common name", "common names", &CommonName, DependsOnlyOnParameters);
const Prop gatherUrl("gather url", "gather urls", &GatherURL, DependsOnlyOnParameters);
const Prop fipsMode("fips mode", "fips modes", &FipsMode, DependsOnlyOnParameters);
const Prop encryptionCertificate("encryption certificate", "encryption certificates",
                                 &EncryptionCertificate, DependsOnlyOnParameters);
const IteratedPropertyOfObject<DownloadHashAlgoSource, inspector_string, license>
    downloadHashAlgorithms("download hash algorithm", "download hash algorithms",
                           &DownloadHashAlgoSource::First, &DownloadHashAlgoSource::Next,
                           DependsOnlyOnParameters);
const IteratedPropertyOfObject<SignatureHashAlgoSource, inspector_string, license>
    signatureHashAlgorithms("signature hash algorithm", "signature hash algorithms",
                            &SignatureHashAlgoSource::First, &SignatureHashAlgoSource::Next,
                            DependsOnlyOnParameters);
const Prop effectiveDownload("effective download hash algorithm",
                             "effective download hash algorithms", &EffectiveDHA,
                             DependsOnlyOnParameters);
const Prop effectiveSignature("effective signature hash algorithm",
                              "effective signature hash algorithms", &EffectiveSHA,
                              DependsOnlyOnParameters);
const Prop enhancedSecurity("enhanced security", "enhanced securities", &EnhancedSecurity,
                            DependsOnlyOnParameters);
const Prop sha256Download("sha256 download", "sha256 downloads", &Sha2Download,
                          DependsOnlyOnParameters);
const Prop tlsCipherList("tls cipher list", "tls cipher lists", &TlsCipherListRelevance,
                         DependsOnlyOnParameters);
// The world properties come after the type they answer.
const Prop clientLicense("client license", "client licenses", &ClientLicense, UnknownDependency);
const Prop zelLicense("zel license", "zel licenses", &ClientLicense, UnknownDependency);

} // namespace
