// Signed files written by the crypto library's S/MIME writer.
#include "agent/crypto/envelopes/utility/SignedFiles.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/utility/MultiDigestSigning.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "files/operations/TemporaryFileLocation.h"
#include "foundation/compression/FileDataSink.h"
#include "foundation/formats/hashing/HashSet.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/streams/LineFlattener.h"

namespace OpenSSLUtility {

namespace {

// The writer's flags: a detached signature, and the content copied byte for byte. The content
// already has CR LF line ends, so this is the writer's usual layout; its line-by-line text copy
// would also cut every line at a NUL byte, and the signed part would then differ from the
// digested bytes.
constexpr int detachedSignature = 0x40;
constexpr int binaryContent = 0x80;

} // namespace

void SignTextFile(const FileLocation& in, const FileLocation& out, const SignerList& signers,
                  EVP_PKEY* key, stack_st_X509* extraCertificates, stack_st_X509_CRL* crls,
                  bool omitCertificates) {
    const TemporaryFileLocation copy;
    {
        UnixPlatform::FileWritingPath path;
        path.OpenExisting(copy.location);
        FileDataSink sink(path, 0);
        LineFlattener flattener;
        LineReceiver& lines = flattener(LineFlattener::crlf, sink);
        ReadFile(in, lines, 0);
    }
    SignBinaryFile(copy.location, out, signers, key, extraCertificates, crls, omitCertificates);
}

void SignBinaryFile(const FileLocation& in, const FileLocation& out, const SignerList& signers,
                    EVP_PKEY* key, stack_st_X509* extraCertificates, stack_st_X509_CRL* crls,
                    bool omitCertificates) {
    CheckOpenSSLInitialized();
    HashSet digests;
    ReadFile(in, digests(CollectHashAlgorithms(signers)), 0, nullptr);
    const AutoPKCS7 p7 = Sign(signers, key, digests, extraCertificates, U8(""), omitCertificates);
    if (crls != nullptr) AddRevocationLists(p7.Get(), crls);
    const AutoBIO content = NewFileReadBIO(in);
    FileWriteBIO message(out);
    if (Crypto().SMIME_write_PKCS7(message.Get(), p7.Get(), content.Get(),
                                   detachedSignature | binaryContent) != 1)
        throw SMIMEWritePKCS7Failed();
    if (Crypto().BIO_ctrl(message.Get(), cryptoBIOControlFlush, 0, nullptr) != 1)
        throw SMIMEWritePKCS7Failed();
    message.Commit();
}

} // namespace OpenSSLUtility
