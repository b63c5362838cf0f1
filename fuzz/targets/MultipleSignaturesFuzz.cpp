// Fuzz target: arbitrary bytes as the value of a multiple-signatures attribute. Decoding either
// fails with its own failure class or gives a structure whose encoding decodes again to the same
// encoding; and a signer info carrying the bytes as such an attribute fails the check with one of
// the check's own failures or passes it.
#include "agent/crypto/envelopes/hashalgorithms/MultipleSignatures.h"

#include "agent/crypto/envelopes/signing/AttributeStacks.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string Bytes(ASN1_OCTET_STRING* octets) {
    return Fuzz::Text(AsConstData(octets));
}

void CheckLink(const AutoASN1OctetString& value) {
    AutoPKCS7SignerInfo signer(Crypto().PKCS7_SIGNER_INFO_new());
    AutoX509AttributeStack attributes = CreateX509AttributeStack();
    AddAttribute(attributes,
                 NewX509Attribute(MultipleSignaturesNID(), DuplicateASN1OctetString(value.Get())));
    signer.Get()->auth_attr = attributes.Release();
    try {
        VerifyMultiSignatures(nullptr, signer.Get(), HashAlgorithmSet(nidSHA1, nidSHA256), nullptr);
    } catch (const DeserializePKCS7MultipleSignaturesAttributeFailed&) {
    } catch (const VerifyMultiSignaturesFailed&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const AutoASN1OctetString octets = NewASN1OctetString(ConstData(data, size));
    try {
        const AutoPKCS7MultipleSignaturesAttribute value =
            DeserializePKCS7MultipleSignaturesAttribute(octets.Get());
        const AutoASN1OctetString encoded = SerializePKCS7MultipleSignaturesAttribute(value.Get());
        const AutoPKCS7MultipleSignaturesAttribute again =
            DeserializePKCS7MultipleSignaturesAttribute(encoded.Get());
        Fuzz::Require(Bytes(SerializePKCS7MultipleSignaturesAttribute(again.Get()).Get()) ==
                      Bytes(encoded.Get()));
    } catch (const DeserializePKCS7MultipleSignaturesAttributeFailed&) {
    } catch (const SerializePKCS7MultipleSignaturesAttributeFailed&) {
    }
    CheckLink(octets);
    Crypto().ERR_clear_error();
    return 0;
}
