// Reading signed MIME documents of the multipart/signed kind:
//
// - PKCS7SignatureMaker collects the (transfer-decoded) bytes of one signature part and adds the
//   decoded signature to a signature set; bytes that are no detached SignedData, or more than
//   16 MiB of them, add nothing.
// - SignatureMaker reads one signature part as a message: an application/pkcs7-signature part
//   (x-pkcs7-signature alike) is decoded by its Content-Transfer-Encoding into the collector;
//   a part of any other type is skipped.
// - SignatureSplitter gives the first part to the content receiver and, in canonical form (every
//   line break as CR LF, none after the last line), to the digest; every later part goes to the
//   signature-part reader.
// - SignedMessageMaker, the verifying reader: it passes the signed content on, digests it for
//   the algorithms of the "micalg" parameter, collects every signature of the document, and at
//   the end has the set verify its signers against the digests. What to make of the verified
//   signers is the business of the signature policies.
#pragma once

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "foundation/formats/hashing/HashSet.h"
#include "foundation/formats/mime/BoundedCopy.h"
#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/formats/mime/SignatureFailures.h"
#include "foundation/formats/mime/TransferDecoding.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/messages/MessageReceiver.h"

#include <memory>
#include <string>

class PKCS7SignatureMaker : public DataReceiver {
public:
    // A signature part longer than this adds nothing; its bytes are not kept.
    static constexpr std::size_t maximumSignatureSize = 16u << 20;

    DataReceiver& operator()(PKCS7SignatureSet& signatures);

    void Start() override;
    void Receive(ConstData bytes) override;
    // Decodes the bytes as one DER PKCS#7 object and hands a detached SignedData to the set;
    // anything else is dropped without an error.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    PKCS7SignatureSet* signatures_ = nullptr;
    std::string bytes_;
    bool tooLong_ = false;
};

class SignatureMaker : public MessageReceiver {
public:
    // The Content-Transfer-Encoding value is kept up to this many bytes.
    static constexpr std::size_t encodingCapacity = 32;

    MessageReceiver& operator()(SignatureSet& signatures);

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t position) override;
    // optional: the signatures are collected from the body as it comes, so the message's end has
    // nothing left to finish
    void ReceiveEnd(std::uint64_t) override {}

private:
    SignatureSet* signatures_ = nullptr;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker field_;
    std::string encoding_;
    BoundedCopy encodingCopy_;
    PKCS7SignatureMaker collector_;
    TransferDecodingDataMaker decoding_;
};

class SignatureSplitter : public LineReceiver {
public:
    SignatureSplitter() = default;
    SignatureSplitter(LineReceiver& content, DataReceiver& digest, LineReceiver& signature);
    // Reset, then binds the three; returns the splitter.
    LineReceiver& operator()(LineReceiver& content, DataReceiver& digest, LineReceiver& signature);
    // The next part is the first again.
    void Reset() { firstPart_ = true; }

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

    std::uint64_t FirstPartStart() const { return start_; }
    std::uint64_t FirstPartEnd() const { return end_; }

private:
    LineReceiver* content_ = nullptr;
    DataReceiver* digest_ = nullptr;
    LineReceiver* signature_ = nullptr;
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
    bool firstPart_ = true;
};

class SignedMessageMaker : public MessageReceiver {
public:
    SignedMessageMaker() = default;
    SignedMessageMaker(const SignedMessageMaker&) = delete;
    SignedMessageMaker& operator=(const SignedMessageMaker&) = delete;

    // Binds the receiver of the signed content and the set to fill; returns the maker, to be fed
    // from a MessageMaker over the document's lines.
    MessageReceiver& operator()(LineReceiver& content, SignatureSet& signatures);

    // Empties the signature set.
    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}
    // Throws NotASignedMessage unless the type read is multipart/signed.
    LineReceiver& StartBody(std::uint64_t position) override;
    // The set verifies its signers against the digests of the signed content.
    void ReceiveEnd(std::uint64_t position) override;

    // Where the signed content began and ended in the document.
    const SignatureSplitter& Splitter() const { return splitter_; }

private:
    SignatureSet& Signatures() const;

    SignatureSet* signatures_ = nullptr;
    LineReceiver* content_ = nullptr;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker field_;
    // Made anew for each document, with the algorithms of its "micalg".
    std::unique_ptr<HashSet> hashes_;
    SignatureMaker signatureMaker_;
    MessageMaker signatureMessage_;
    SignatureSplitter splitter_;
    MultipartSplitter multipart_;
};
