// The reading chain of a masthead file: lines, the verifying signed-message reader, the signed
// entity's message reader and MastheadMaker, and a message reader per body part.
#include "agent/sites/masthead/ReadMasthead.h"

#include "agent/crypto/envelopes/signed/SignedMessage.h"
#include "agent/masthead/MastheadMaker.h"
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/ConstDataReader.h"

#include <functional>

namespace {

// Builds the chain, has `feed` send the document into it, then authorises the signers.
void ReadMastheadThrough(const std::function<void(MessageReceiver&)>& feed,
                         MastheadHeaderReceiver& headers, MessageReceiver& body,
                         SignatureSet& signatures, const SignatureAcceptancePolicy& policy) {
    // The chain is built from its far end backwards, because each maker is called with the
    // receivers it feeds. The makers are locals of this function, so the whole document has to
    // pass through them before it returns.
    MessageMaker bodyParts(body);
    MastheadMaker masthead;
    MessageMaker signedEntity(masthead(headers, bodyParts));
    SignedMessageMaker document;
    // Reading the document fills `signatures`, so the two calls below must come after it. If
    // `feed` throws, no signer is authorised.
    feed(document(signedEntity, signatures));
    // A policy may compare a signer's certificates with header values, and by now these have
    // arrived.
    signatures.AuthorizeSigners(policy);
    // Turns a set without an accepted signer into an exception, so a normal return means that the
    // policy accepted a signer.
    signatures.ThrowAuthorizationError();
}

} // namespace

DataReceiver& IgnoredMastheadBody::StartField(std::uint64_t, ConstData) {
    return DataReceiver::Ignore();
}

LineReceiver& IgnoredMastheadBody::StartBody(std::uint64_t) {
    return IgnoreLineReceiver::Instance();
}

void ReadMasthead(DataReader& source, MastheadHeaderReceiver& headers, MessageReceiver& body,
                  SignatureSet& signatures, const SignatureAcceptancePolicy& policy) {
    ReadMastheadThrough([&](MessageReceiver& document) { ReadReader(source, document); }, headers,
                        body, signatures, policy);
}

void ReadMasthead(const FileLocation& file, MastheadHeaderReceiver& headers, MessageReceiver& body,
                  SignatureSet& signatures, const SignatureAcceptancePolicy& policy) {
    ReadMastheadThrough([&](MessageReceiver& document) { ReadFile(file, document, 0); }, headers,
                        body, signatures, policy);
}

void ReadMasthead(const std::string& text, MastheadHeaderReceiver& headers, MessageReceiver& body,
                  SignatureSet& signatures, const SignatureAcceptancePolicy& policy) {
    // The reader works on a view of the string's own bytes, which outlive the nested call.
    ConstDataReader source{ConstData(std::string_view(text))};
    ReadMasthead(source, headers, body, signatures, policy);
}

void ReadMasthead(const UStringRef<UTF8>& text, MastheadHeaderReceiver& headers,
                  MessageReceiver& body, SignatureSet& signatures,
                  const SignatureAcceptancePolicy& policy) {
    // The bytes go in as they stand, with no change of encoding, because the signature covers
    // exact bytes.
    ConstDataReader source{ConstData(text.begin(), text.SizeInUnits())};
    ReadMasthead(source, headers, body, signatures, policy);
}
