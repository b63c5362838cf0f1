// x509_certificate: the relevance "x509 certificate", a snapshot of a certificate's identifying
// data taken when it was read (InspectorCertificateData): no property touches the certificate
// itself. Values come from other inspectors; this type has no constructor in the language.
#pragma once

#include "foundation/formats/hashing/InspectorCertificateData.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/Moment.h"

class x509_certificate {
public:
    static constexpr const char* inspectorTypeName = "x509 certificate";

    explicit x509_certificate(InspectorCertificateData data) : data(std::move(data)) {}

    const InspectorCertificateData& Data() const { return data; }

private:
    InspectorCertificateData data;
};

inspector_string CertificateSHA1(Of, const x509_certificate& certificate);
moment NotBefore(Of, const x509_certificate& certificate);
moment NotAfter(Of, const x509_certificate& certificate);
inspector_string CertificateSerialNumber(Of, const x509_certificate& certificate);
integer CertificateVersion(Of, const x509_certificate& certificate);
// NoSuchObject when the library did not know the algorithm.
inspector_string CertificatePublicKeyAlgorithm(Of, const x509_certificate& certificate);
inspector_string CertificateSignatureAlgorithm(Of, const x509_certificate& certificate);
// Possibly empty.
inspector_string CertificateSubject(Of, const x509_certificate& certificate);
inspector_string CertificateIssuer(Of, const x509_certificate& certificate);
// NoSuchObject when the subject has no common name.
inspector_string CertificateCommonName(Of, const x509_certificate& certificate);
