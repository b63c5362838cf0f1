// ReadMasthead: reads one masthead file and verifies it. The outer multipart/signed document is
// checked and its signatures verified against the signed entity; the entity's header fields go
// to `headers` (those of the innermost signed layer count), its body parts one after the other to
// `body`, its signatures to `signatures`; then `policy` decides which signers are accepted.
// Throws on any failure: NotASignedMessage, NotAMasthead, the MIME and file readers' errors,
// NoVerifiedSignature when no signature verified and NoAuthorizedSignature when no signer was
// accepted (with the policy's refusal as its cause). Header values arrive before any signature
// is checked: a caller must not act on them when ReadMasthead throws.
#pragma once

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/masthead/MastheadHeaderReceiver.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/DataReader.h"

#include <cstdint>
#include <string>

// A body receiver for readers that need only the header fields: every part is dropped.
// optional: the body receiver of readers that need only the header fields: every part is dropped.
class IgnoredMastheadBody : public MessageReceiver {
public:
    void Start(std::uint64_t) override {}
    DataReceiver& StartField(std::uint64_t, ConstData) override;
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t) override;
    void ReceiveEnd(std::uint64_t) override {}
};

void ReadMasthead(DataReader& source, MastheadHeaderReceiver& headers, MessageReceiver& body,
                  SignatureSet& signatures, const SignatureAcceptancePolicy& policy);
void ReadMasthead(const FileLocation& file, MastheadHeaderReceiver& headers, MessageReceiver& body,
                  SignatureSet& signatures, const SignatureAcceptancePolicy& policy);
void ReadMasthead(const std::string& text, MastheadHeaderReceiver& headers, MessageReceiver& body,
                  SignatureSet& signatures, const SignatureAcceptancePolicy& policy);
void ReadMasthead(const UStringRef<UTF8>& text, MastheadHeaderReceiver& headers,
                  MessageReceiver& body, SignatureSet& signatures,
                  const SignatureAcceptancePolicy& policy);
