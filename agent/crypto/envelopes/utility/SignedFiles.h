// Whole files signed as S/MIME multipart/signed messages by the crypto library's own writer: the
// signed part is the content as it stands in the file (text files first get CR LF line ends), the
// signature a detached SignedData with one signer info per signer and digest algorithm.
#pragma once

#include "agent/crypto/envelopes/utility/HashAlgorithmStrings.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/io/filelocation/FileLocation.h"

namespace OpenSSLUtility {

// The crypto library's S/MIME writer failed.
class SMIMEWritePKCS7Failed : public OpenSSLError {};

// Copies `in` with every line break made CR LF (a last line without a break gets none) into a
// temporary file, deleted afterwards, and signs that copy with SignBinaryFile.
void SignTextFile(const FileLocation& in, const FileLocation& out, const SignerList& signers,
                  EVP_PKEY* key, stack_st_X509* extraCertificates, stack_st_X509_CRL* crls,
                  bool omitCertificates);
// Signs the bytes of `in` and writes the message to `out` (replaced); `crls` may be null. The
// content is copied into the message byte for byte, so it must already have CR LF line ends
// (SignTextFile's copy has): S/MIME readers canonicalise the signed part before digesting it.
// Throws the file BIO failures, the signing failures of Sign and SMIMEWritePKCS7Failed; `out`
// may then hold a partial message.
void SignBinaryFile(const FileLocation& in, const FileLocation& out, const SignerList& signers,
                    EVP_PKEY* key, stack_st_X509* extraCertificates, stack_st_X509_CRL* crls,
                    bool omitCertificates);

} // namespace OpenSSLUtility
