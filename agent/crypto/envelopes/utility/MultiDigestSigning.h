// Signing with several signers and several digest algorithms at once: one signer info per
// signer and algorithm, the signer infos of each algorithm linked to those of the others by
// multiple-signatures attributes, and the S/MIME multipart/signed message of a whole text.
#pragma once

#include "agent/crypto/envelopes/signing/AttributeStacks.h"
#include "agent/crypto/envelopes/utility/HashAlgorithmStrings.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/formats/hashing/HashSet.h"
#include "foundation/text/streams/DataReceiver.h"

#include <memory>
#include <string>
#include <vector>

namespace OpenSSLUtility {

// One HashSet shared by the copies of a planned signer info.
using SharedHashSet = std::shared_ptr<HashSet>;

// One planned signer info: its digest, certificate (borrowed), signed attributes before the
// multiple-signatures attributes, and their digests under every other algorithm of the content.
struct AttributeStackAndHash {
    long digest = 0;
    X509* certificate = nullptr;
    std::shared_ptr<AutoX509AttributeStack> attributes;
    SharedHashSet attributeDigests;
};

AttributeStackAndHash CreateAndHashSIAttributeStack(long digest, X509* certificate,
                                                    const OpenSSLHashValue& contentDigest,
                                                    HashAlgorithmSet algorithms,
                                                    const UStringRef<UTF8>& intendedSite);
// For each signer in order, for each of its algorithms that the content digests hold, in
// ascending NID order, one planned signer info.
std::vector<AttributeStackAndHash> BuildSignerInfoList(SignerList signers,
                                                       const HashSet& contentDigests,
                                                       const UStringRef<UTF8>& intendedSite);
// Adds the planned signer infos to `p7`, each linked to those of the other algorithms and
// signed with `key`.
void AddSignerInfos(PKCS7* p7, EVP_PKEY* key, const SignerList& signers,
                    const HashSet& contentDigests, const UStringRef<UTF8>& intendedSite);
// Whether every signer certificate yields a public key.
bool CheckSigningCertsForPublicKey(const SignerList& signers);

// A detached SignedData over the content whose digests `contentDigests` holds. The signer
// certificates (each once) and the extra certificates are included unless `omitCertificates`.
// Throws ExceptionPL "Could not find public keys in signing certificate." for a signer without a
// public key, and the crypto wrappers' failures.
AutoPKCS7 Sign(SignerList signers, EVP_PKEY* key, const HashSet& contentDigests,
               stack_st_X509* extraCertificates, const UStringRef<UTF8>& intendedSite,
               bool omitCertificates);
// The one signer `certificate` with every algorithm of the content digests.
AutoPKCS7 Sign(X509* certificate, EVP_PKEY* key, const HashSet& contentDigests,
               stack_st_X509* extraCertificates, const UStringRef<UTF8>& intendedSite,
               bool omitCertificates);

// The text with its line breaks made CR LF (a last line without a break gets none), signed, as
// a multipart/signed message.
std::string MIMESignString(const UStringRef<UTF8>& text, const SignerList& signers, EVP_PKEY* key,
                           stack_st_X509* extraCertificates, const UStringRef<UTF8>& intendedSite,
                           bool omitCertificates);
std::string MIMESignString(const UStringRef<UTF8>& text, X509* certificate, EVP_PKEY* key,
                           stack_st_X509* extraCertificates, const UStringRef<UTF8>& intendedSite,
                           bool omitCertificates, const HashAlgorithmSet& algorithms);
// Writes the multipart/signed message of `text` (already CR LF) and its signature to `output`,
// started and ended here, under a fresh random boundary.
void WriteMIMESignedString(DataReceiver& output, ConstData text, PKCS7* p7,
                           const HashAlgorithmSet& algorithms);

} // namespace OpenSSLUtility
