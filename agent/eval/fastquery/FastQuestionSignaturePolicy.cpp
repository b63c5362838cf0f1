// The fast-query signature policy; see FastQuestionSignaturePolicy.h.
#include "agent/eval/fastquery/FastQuestionSignaturePolicy.h"

#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/text/errors/ExceptionCopier.h"

namespace {

// Signer, owner, registrar and root.
constexpr int cOperatorChainLength = 4;

} // namespace

FastQuestionSignaturePolicy::FastQuestionSignaturePolicy()
    : FileListSignaturePolicy(true, 0, false, true, "") {}

void FastQuestionSignaturePolicy::CheckAuthorization(
    const PKCS7SignaturePolicyParameter& parameter) const {
    RegisterExceptionCopier<NoMastheadSignatureAvailable>();
    RegisterExceptionCopier<FileListSignatureAuthorizationDenied>();
    if (!Keys()) throw NoMastheadSignatureAvailable();
    CheckCertificateAuthorizedToPublish(*Keys(), parameter.chain);
    if (X509StackCount(parameter.chain) != cOperatorChainLength)
        throw FileListSignatureAuthorizationDenied();
}
