// FastQuestionSignaturePolicy: which signatures of a fast query document the agent accepts. It
// shares the action site's file-list rules for its anchors (the root, registrar and owner of
// each authorised masthead signer, certificate time errors ignored, the built-in 4096-bit pair
// for a masthead signed only through the built-in 1024-bit registrar), its chain building and
// its action-authorisation check; a signer must then be authorised to publish under the
// masthead's signatures and its chain must be exactly signer, owner, registrar and root, so a
// document signed with the owner's own key is refused.
#pragma once

#include "agent/sites/filelist/FileListSignaturePolicy.h"

class FastQuestionSignaturePolicy : public FileListSignaturePolicy {
public:
    FastQuestionSignaturePolicy();

protected:
    // NoMastheadSignatureAvailable without keys; FileListSignatureAuthorizationDenied for a
    // chain of any length but 4.
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override;
};
