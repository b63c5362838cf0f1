// Signer infos added to signed data, and its Base64 form.
#include "agent/crypto/envelopes/signing/OpenSSLUtility.h"

#include "agent/crypto/envelopes/signing/SignerInfos.h"
#include "agent/crypto/extensions/SignerAttributes.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

namespace OpenSSLUtility {

void AddSignerInfo(PKCS7* p7, X509* certificate, EVP_PKEY* key,
                   const OpenSSLHashValue& contentDigest, const EVP_MD* digest,
                   const UStringRef<UTF8>& intendedSite) {
    AutoX509AttributeStack attributes =
        MakeSignatureAttributeStack(contentDigest, pkcs7DataNID, NewASN1UTCTimeNow());
    if (!intendedSite.IsEmpty()) AddAttribute(attributes, MakeIntendedSiteAttribute(intendedSite));
    AddSigner(p7, SignAttributeStack(std::move(attributes), certificate, key, digest));
}

void WriteBase64(DataReceiver& output, PKCS7* p7) {
    AutoBIODeque chain(NewBIO(Crypto().BIO_f_base64()));
    chain.PushBack(NewWritingBIO(output));
    WritePKCS7(chain.Front(), p7);
    FlushBIO(chain.Front());
}

} // namespace OpenSSLUtility
