// Reading a signed action file.
#include "agent/actions/SignedActionFile.h"

#include "agent/crypto/envelopes/signed/SignedMessage.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/streams/LineReceiver.h"

namespace {

// The content of an action file is not needed here.
class IgnoredActionLines final : public LineReceiver {
public:
    void Start(std::uint64_t) override {}
    void Receive(ConstData) override {}
    void ReceiveLineBreak(Range<std::uint64_t>) override {}
    void ReceiveEnd(std::uint64_t) override {}
    using LineReceiver::Receive;
};

} // namespace

void ReadActionFile(const FileLocation& file, const SignatureAcceptancePolicy& policy,
                    SignatureSet& signatures, stack_st_X509* certificates) {
    IgnoredActionLines content;
    SignedMessageMaker reader;
    MessageReceiver& message = reader(content, signatures);
    signatures.AddContextualCertificates(certificates);
    ReadFile(file, message, 0);
    signatures.StoreCarriedRevocations();
    signatures.AuthorizeSigners(policy);
    signatures.ThrowAuthorizationError();
}
