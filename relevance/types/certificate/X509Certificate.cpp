// The properties of x509 certificates, read from the snapshot; the texts are the library's
// UTF-8 prints, handed on byte for byte.
#include "relevance/types/certificate/X509Certificate.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

namespace {

inspector_string Text(const std::string& text) {
    return AsPlainInspectorString(ConstData(text.data(), text.size()));
}

inspector_string TextOrNone(const std::string& text) {
    if (text.empty()) throw NoSuchObject();
    return Text(text);
}

} // namespace

inspector_string CertificateSHA1(Of, const x509_certificate& certificate) {
    return Text(certificate.Data().sha1);
}

moment NotBefore(Of, const x509_certificate& certificate) {
    return AsMoment(certificate.Data().notBefore);
}

moment NotAfter(Of, const x509_certificate& certificate) {
    return AsMoment(certificate.Data().notAfter);
}

inspector_string CertificateSerialNumber(Of, const x509_certificate& certificate) {
    return Text(certificate.Data().serialNumber);
}

integer CertificateVersion(Of, const x509_certificate& certificate) {
    return integer(certificate.Data().version);
}

inspector_string CertificatePublicKeyAlgorithm(Of, const x509_certificate& certificate) {
    return TextOrNone(certificate.Data().publicKeyAlgorithm);
}

inspector_string CertificateSignatureAlgorithm(Of, const x509_certificate& certificate) {
    return TextOrNone(certificate.Data().signatureAlgorithm);
}

inspector_string CertificateSubject(Of, const x509_certificate& certificate) {
    return Text(certificate.Data().subject);
}

inspector_string CertificateIssuer(Of, const x509_certificate& certificate) {
    return Text(certificate.Data().issuer);
}

inspector_string CertificateCommonName(Of, const x509_certificate& certificate) {
    if (!certificate.Data().hasCommonName) throw NoSuchObject();
    return Text(certificate.Data().commonName);
}

namespace {

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<x509_certificate, FingerprintingChoice::notFingerprinted> certificateType;
const Prop sha1("sha1", "sha1s", &CertificateSHA1, pure);
const Prop invalidBefore("invalid before", "invalid befores", &NotBefore, pure);
const Prop invalidAfter("invalid after", "invalid afters", &NotAfter, pure);
const Prop serialNumber("serial number", "serial numbers", &CertificateSerialNumber, pure);
const Prop version("version", "versions", &CertificateVersion, pure);
const Prop publicKeyAlgorithm("public key algorithm", "public key algorithms",
                              &CertificatePublicKeyAlgorithm, pure);
const Prop signatureAlgorithm("signature algorithm", "signature algorithms",
                              &CertificateSignatureAlgorithm, pure);
const Prop subject("subject", "subjects", &CertificateSubject, pure);
const Prop issuer("issuer", "issuers", &CertificateIssuer, pure);
const Prop commonName("subject common name", "subject common names", &CertificateCommonName, pure);

} // namespace
