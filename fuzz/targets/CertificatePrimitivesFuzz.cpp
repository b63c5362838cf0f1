// Fuzz target: arbitrary bytes as a DER certificate through the certificate primitives: making
// the certificate, its subject alternative names, its two times and the comparison of its names.
// Each either answers or throws its own failure class; the comparison never throws and orders
// the two names consistently both ways.
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/names/NameComparison.h"
#include "foundation/formats/hashing/ASN1Time.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckTime(const ASN1_TIME* time) {
    try {
        Require(ReadASN1_TIME(time).Valid());
    } catch (const InvalidASN1_TIME&) {
    }
}

void CheckCertificate(X509* certificate) {
    try {
        const AutoUString<UTF8> names = SubjectAltName(certificate);
        Require(names.Ref().SizeInUnits() == 0 || names.Ref().begin()[0] == 'D' ||
                names.Ref().begin()[0] == 'I');
    } catch (const GetSubjectAltName_Failed&) {
    }
    const CryptoFunctions& crypto = Crypto();
    CheckTime(crypto.X509_get0_notBefore(certificate));
    CheckTime(crypto.X509_get0_notAfter(certificate));
    const X509_NAME* subject = crypto.X509_get_subject_name(certificate);
    const X509_NAME* issuer = crypto.X509_get_issuer_name(certificate);
    Require(ZEL_x509_name_cmp(subject, subject) == 0);
    const int forward = ZEL_x509_name_cmp(subject, issuer);
    const int backward = ZEL_x509_name_cmp(issuer, subject);
    Require((forward == 0) == (backward == 0));
    Require((forward < 0) == (backward > 0) || forward == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        AutoX509 certificate = CreateX509(ConstData(data, size));
        CheckCertificate(certificate.Get());
    } catch (const CreateX509Failed&) {
    }
    Crypto().ERR_clear_error();
    return 0;
}
