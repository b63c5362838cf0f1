// Reading a signed action file.
#include "agent/actions/SignedActionFile.h"

#include "agent/crypto/envelopes/signed/SignedMessage.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/streams/LineReceiver.h"

void ReadActionFile(const FileLocation& file, const SignatureAcceptancePolicy& policy,
                    SignatureSet& signatures, stack_st_X509* certificates) {
    // The content of an action file is not needed here.
    SignedMessageMaker reader;
    MessageReceiver& message = reader(IgnoreLineReceiver::Instance(), signatures);
    signatures.AddContextualCertificates(certificates);
    ReadFile(file, message, 0);
    signatures.StoreCarriedRevocations();
    signatures.AuthorizeSigners(policy);
    signatures.ThrowAuthorizationError();
}
