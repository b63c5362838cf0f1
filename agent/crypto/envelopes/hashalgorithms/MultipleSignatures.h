// The multiple-signatures signed attribute (1.2.840.113549.1.9.16.2.28), which links the signer
// infos that one key made over one content with different digests, and the check a verifier runs
// on each verified signer info. Comparing the linked signer infos is not built yet: until it is,
// the check fails closed and refuses every signer info that carries such an attribute.
#pragma once

#include "foundation/formats/hashing/HashAlgorithmSet.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

// A multiple-signatures attribute does not match the signer infos beside it.
class VerifyMultiSignaturesFailed : public OpenSSLError {};

// The attribute's identifier, "id-smime-aa-multipleSignatures", as a record of its own.
ASN1_OBJECT& MultipleSignaturesOBJ();
// The NID of that record in the library's tables (AddObjectToOpenSSLTables).
int MultipleSignaturesNID();

// True when `verified` carries no multiple-signatures attribute; otherwise throws
// VerifyMultiSignaturesFailed. `signerInfos` and `certificates` are the SignedData's, `allowed`
// the digests whose links are checked.
bool VerifyMultiSignatures(OPENSSL_STACK* signerInfos, PKCS7_SIGNER_INFO* verified,
                           const HashAlgorithmSet& allowed, OPENSSL_STACK* certificates);
