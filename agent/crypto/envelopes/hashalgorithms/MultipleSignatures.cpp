// The multiple-signatures identifier, made once and added to the library's tables on first use,
// and the check that refuses what it cannot compare yet.
#include "agent/crypto/envelopes/hashalgorithms/MultipleSignatures.h"

#include "agent/crypto/identifiers/ObjectIdentifiers.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <array>
#include <mutex>

namespace {

// The content bytes of 1.2.840.113549.1.9.16.2.28.
constexpr std::array<unsigned char, 11> multipleSignaturesPath = {
    0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x02, 0x1C};
constexpr const char* multipleSignaturesName = "id-smime-aa-multipleSignatures";

} // namespace

ASN1_OBJECT& MultipleSignaturesOBJ() {
    static std::once_flag made;
    static ASN1_OBJECT* record = nullptr;
    std::call_once(made, [] {
        // The library copies the bytes and names into the record it makes.
        std::array<unsigned char, 11> path = multipleSignaturesPath;
        record = Crypto().ASN1_OBJECT_create(Crypto().OBJ_new_nid(1), path.data(),
                                             static_cast<int>(path.size()), multipleSignaturesName,
                                             multipleSignaturesName);
        if (!record) throw AddObjectToOpenSSLTablesFailed();
    });
    return *record;
}

int MultipleSignaturesNID() {
    return AddObjectToOpenSSLTables(MultipleSignaturesOBJ());
}

bool VerifyMultiSignatures(OPENSSL_STACK*, PKCS7_SIGNER_INFO* verified, const HashAlgorithmSet&,
                           OPENSSL_STACK*) {
    if (!verified || !verified->auth_attr) return true;
    // Compared by the identifier's bytes: the library's own table may know the same identifier
    // under another name and number.
    const ASN1_OBJECT& wanted = MultipleSignaturesOBJ();
    const int count = Crypto().sk_num(verified->auth_attr);
    for (int i = 0; i < count; ++i) {
        auto* attribute = static_cast<X509_ATTRIBUTE*>(Crypto().sk_value(verified->auth_attr, i));
        const ASN1_OBJECT* type = Crypto().X509_ATTRIBUTE_get0_object(attribute);
        if (type && Crypto().OBJ_cmp(type, &wanted) == 0) throw VerifyMultiSignaturesFailed();
    }
    return true;
}
