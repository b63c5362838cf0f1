// Client certificates issued in tests by the test CA's client certificate authority (or any of
// its signers): the subject entries, validity, version extension and key a case needs, and the
// PEM text of a certificate.
#pragma once

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/requests/ClientCertificateVersion.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <optional>
#include <string>
#include <vector>

namespace ClientCertificateTesting {

// What a case gives of the certificate it issues; the rest as the defaults say.
struct ClientCertificateFields {
    // Entries of type name (2.5.4.41); none gives a subject of a common name only.
    std::vector<std::string> names = {"ComputerID:42"};
    std::string issuer = "client-ca";
    // Seconds from now.
    long long from = -3600;
    long long to = 30LL * 86400;
    // The version extension's value; none without the extension.
    std::optional<long> version;
    long serial = 4711;
};

inline TimeObject SecondsFromNow(long long seconds) {
    return TimeObject(Instant::Now() + TimeInterval(seconds * 1000000), TimeZone());
}

inline AutoX509 IssueClientCertificate(EVP_PKEY* key, const ClientCertificateFields& fields) {
    const AutoX509 issuer = StoreTesting::CAcertificate(fields.issuer);
    const AutoEVP_PKEY issuerKey = StoreTesting::CAKey(fields.issuer);
    AutoX509 certificate = CreateX509();
    SetVersion(certificate.Get(), 2);
    SetSerialNumber(certificate.Get(), NewASN1Integer(fields.serial).Get());
    AutoX509_NAME subject = CreateX509_NAME();
    AddEntry(subject.Get(), 13, AsciiText("ZEL Test Client"), 0);
    for (const std::string& name : fields.names)
        AddEntry(subject.Get(), 173, AsciiText(name), 0);
    SetSubjectName(certificate.Get(), subject.Get());
    SetIssuerName(certificate.Get(), Crypto().X509_get_subject_name(issuer.Get()));
    SetNotBefore(certificate.Get(), NewASN1UTCTime(SecondsFromNow(fields.from)).Get());
    SetNotAfter(certificate.Get(), NewASN1UTCTime(SecondsFromNow(fields.to)).Get());
    SetPublicKey(certificate.Get(), key);
    if (fields.version) {
        AutoASN1Integer value = NewASN1Integer(*fields.version);
        const AutoX509Extension extension =
            MakeX509Extension(ZELClientCertificateVersionExtension(), false, value.Get());
        AddExtension(certificate.Get(), extension.Get());
    }
    Sign(certificate.Get(), issuerKey.Get(), Crypto().EVP_sha256());
    return certificate;
}

inline std::string PEM(X509* certificate) {
    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    PEMWriteX509(memory.Get(), certificate);
    std::string text;
    char chunk[1024];
    for (int n; (n = Crypto().BIO_read(memory.Get(), chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

} // namespace ClientCertificateTesting
