// Fuzz target: arbitrary bytes as the revocation store's file. The store either takes every list
// of the file or refuses it with ReadX509_CRLStackFailed and keeps what it held; what it takes
// it writes back to a form that reads back the same; and every indirect revocation it took
// revokes the serials it lists for a policy that believes all carriers.
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/extensions/ProductExtensions.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

class BelievingPolicy : public IndirectRevocationPolicy {
public:
    bool IndirectRevocationIsAuthorized(X509*, X509_CRL*) const override { return true; }
};

ConstBuffer Bytes(const std::string& bytes) {
    return ConstBuffer(ConstData(bytes.data(), bytes.size()));
}

// A certificate of that issuer name and serial, unsigned: revocation looks at nothing else.
AutoX509 CertificateOf(X509_NAME* issuer, ASN1_INTEGER* serial) {
    AutoX509 certificate = CreateX509();
    SetIssuerName(certificate.Get(), issuer);
    SetSerialNumber(certificate.Get(), serial);
    return certificate;
}

// Each serial an indirect revocation of the store lists revokes a certificate of its issuer's
// name, unless a critical extension stops it.
void CheckIndirectRevocations(const X509RevocationStore& store) {
    const BelievingPolicy policy;
    AutoX509_CRLStack lists = store.GetRevocationStack();
    for (int i = 0; i < X509_CRLStackCount(lists.Get()); ++i) {
        X509_CRL* crl = X509_CRLStackAt(lists.Get(), i);
        int position = -1;
        for (AutoX509_CRL_INFO info = GetFirstZELIndirectRevocation(crl, position); info.Get();
             info = GetNextZELIndirectRevocation(crl, position)) {
            const int count = info.Get()->revoked ? Crypto().sk_num(info.Get()->revoked) : 0;
            for (int j = 0; j < count && j < 4; ++j) {
                auto* entry = static_cast<X509_REVOKED*>(Crypto().sk_value(info.Get()->revoked, j));
                ASN1_INTEGER* serial = Crypto().X509_REVOKED_get0_serialNumber(entry);
                AutoX509 certificate = CertificateOf(info.Get()->issuer, serial);
                if (RevokesSerialNumber(info.Get(), serial))
                    Require(store.IsIndirectlyRevoked(certificate.Get(), policy));
                store.IsRevoked(certificate.Get(), certificate.Get());
            }
        }
    }
}

// The form of one signed list, made once: what the store holds before each input.
const std::string& HeldForm() {
    static const std::string form = [] {
        AutoEVP_PKEY key = CreatePrivateKey(1024);
        AutoX509_CRL crl = CreateX509_CRL();
        SetIssuerName(crl.Get(), CreateX509_NAME().Get());
        SetLastUpdate(crl.Get(), NewASN1UTCTime(0).Get());
        Sign(crl.Get(), key.Get(), Crypto().EVP_sha256());
        AutoX509_CRLStack held = CreateX509_CRLStack();
        AddX509_CRL(held, std::move(crl));
        return WriteX509_CRLStackString(held.Get());
    }();
    return form;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialised = [] {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        return true;
    }();
    Require(initialised);
    X509RevocationStore store;
    const std::string& before = HeldForm();
    store.Read(Bytes(before));
    Require(store.Write() == before);
    try {
        store.Read(ConstBuffer(ConstData(data, size)));
    } catch (const ReadX509_CRLStackFailed&) {
        Require(store.Write() == before);
        Crypto().ERR_clear_error();
        return 0;
    }
    const std::string written = store.Write();
    Require(size == 0 || !written.empty());
    X509RevocationStore again;
    again.Read(Bytes(written));
    Require(again.Write() == written);
    CheckIndirectRevocations(again);
    Crypto().ERR_clear_error();
    return 0;
}
