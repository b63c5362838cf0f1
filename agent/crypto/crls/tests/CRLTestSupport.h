// Revocation lists made for tests from the test CA: issued in a role's name, signed with a role's
// key, with revoked serials, an authority key identifier and further extensions as asked.
#pragma once

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/crls/RevocationLists.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <functional>
#include <string>
#include <vector>

namespace CRLTesting {

class CRLBuilder {
public:
    // Issued in the name of `role` and signed with its key.
    explicit CRLBuilder(std::string role) : issuer_(role), signer_(std::move(role)) {}

    // Last updated `seconds` ago.
    CRLBuilder& Age(long seconds) {
        age_ = seconds;
        return *this;
    }
    CRLBuilder& Revoke(long serial) {
        serials_.push_back(serial);
        return *this;
    }
    // Signed with another role's key (the name stays the issuer's).
    CRLBuilder& SignedBy(std::string role) {
        signer_ = std::move(role);
        return *this;
    }
    // With the authority key identifier of the issuer's certificate.
    CRLBuilder& WithKeyID() {
        keyID_ = true;
        return *this;
    }
    // Anything else done to the CRL before it is signed.
    CRLBuilder& With(std::function<void(X509_CRL*)> step) {
        steps_.push_back(std::move(step));
        return *this;
    }

    AutoX509_CRL Build() const {
        AutoX509 issuer = StoreTesting::CAcertificate(issuer_);
        AutoX509_CRL crl = CreateX509_CRL();
        SetIssuerName(crl.Get(), Crypto().X509_get_subject_name(issuer.Get()));
        SetLastUpdate(crl.Get(), NewASN1UTCTime(-age_).Get());
        for (long serial : serials_) {
            AutoX509_REVOKED entry =
                NewX509_REVOKED(NewASN1Integer(serial).Get(), NewASN1UTCTime(-age_).Get());
            AddX509_REVOKED(crl.Get(), entry);
        }
        if (keyID_)
            AddExtension(crl.Get(),
                         MakeX509Extension(MakeAuthorityKeyID(issuer.Get()).Get()).Get());
        for (const auto& step : steps_)
            step(crl.Get());
        Sign(crl.Get(), StoreTesting::CAKey(signer_).Get(), Crypto().EVP_sha256());
        return crl;
    }

private:
    std::string issuer_;
    std::string signer_;
    long age_ = 60;
    bool keyID_ = false;
    std::vector<long> serials_;
    std::vector<std::function<void(X509_CRL*)>> steps_;
};

// The serials of a TBSCertList's entries, in order.
inline std::vector<long> Serials(X509_CRL_INFO* info) {
    std::vector<long> serials;
    const int count = info && info->revoked ? Crypto().sk_num(info->revoked) : 0;
    for (int i = 0; i < count; ++i)
        serials.push_back(AsLong(Crypto().X509_REVOKED_get0_serialNumber(
            static_cast<X509_REVOKED*>(Crypto().sk_value(info->revoked, i)))));
    return serials;
}

} // namespace CRLTesting
