// The reader that separates a multipart/signed document without verifying anything: the first
// part (the signed content, a MIME entity of its own, exactly as it stands between the delimiter
// lines) and each later part (a signature) reach a MultipartSignedReceiver. Only the outer
// message's "content-type" field is read; a document of another type throws NotASignedMessage
// before any part is read. The agent reads settings out of a masthead this way before the
// masthead has been verified.
//
//     MultipartSignedSignatureIgnorer ignorer;
//     MultipartSignedSplitter splitter;
//     MessageMaker document(splitter(ignorer(signedPartReceiver)));
#pragma once

#include "foundation/formats/hashing/HashAlgorithmSet.h"
#include "foundation/formats/mime/ContentType.h"
#include "foundation/formats/mime/MultipartMaker.h"
#include "foundation/formats/mime/SignatureFailures.h"
#include "foundation/formats/mime/StructuredField.h"
#include "foundation/text/messages/MessageReceiver.h"

class MultipartSignedReceiver {
public:
    virtual ~MultipartSignedReceiver() = default;

    // optional: a receiver overrides the parts of the signed document it reads; the others are
    // dropped unread
    virtual void Start() {}
    // The signed part, with the document's "micalg" algorithms; by default ignored.
    // optional: a receiver overrides the parts of the signed document it reads; the others are
    // dropped unread
    virtual LineReceiver& StartSignedPart(HashAlgorithmSet) {
        return IgnoreLineReceiver::Instance();
    }
    // One signature part; by default ignored.
    // optional: a receiver overrides the parts of the signed document it reads; the others are
    // dropped unread
    virtual LineReceiver& StartSignaturePart() { return IgnoreLineReceiver::Instance(); }
    // optional: a receiver overrides the parts of the signed document it reads; the others are
    // dropped unread
    virtual void ReceiveEnd() {}
};

// Keeps the signed part and drops the signatures.
class MultipartSignedSignatureIgnorer : public MultipartSignedReceiver {
public:
    // Binds the receiver of the signed part's lines; returns the ignorer.
    MultipartSignedReceiver& operator()(LineReceiver& signedPart) {
        signedPart_ = &signedPart;
        return *this;
    }
    LineReceiver& StartSignedPart(HashAlgorithmSet) override;

private:
    LineReceiver* signedPart_ = nullptr;
};

// The parts of a multipart/signed body, the first one as the signed part.
class MultipartSignedMaker : public MultipartReceiver {
public:
    MultipartReceiver& operator()(MultipartSignedReceiver& receiver, HashAlgorithmSet micalg);

    void Start(std::uint64_t position) override;
    LineReceiver& StartPart(std::uint64_t position) override;
    void EndPart(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

private:
    MultipartSignedReceiver& Receiver() const;

    MultipartSignedReceiver* receiver_ = nullptr;
    HashAlgorithmSet micalg_;
    bool first_ = true;
};

class MultipartSignedSplitter : public MessageReceiver {
public:
    MultipartSignedSplitter() { field_(contentType_); }
    MultipartSignedSplitter(const MultipartSignedSplitter&) = delete;
    MultipartSignedSplitter& operator=(const MultipartSignedSplitter&) = delete;

    // Binds the receiver of the parts; returns the splitter, to be fed from a MessageMaker.
    MessageReceiver& operator()(MultipartSignedReceiver& receiver) {
        receiver_ = &receiver;
        return *this;
    }

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // optional: each field's value goes whole to the receiver that StartField hands out, so the
    // field's end leaves nothing to do
    void EndField(std::uint64_t) override {}
    // Throws NotASignedMessage unless the document is multipart/signed.
    LineReceiver& StartBody(std::uint64_t position) override;
    // optional: everything the message carries was handed on as it came, so its end has nothing
    // left to finish
    void ReceiveEnd(std::uint64_t) override {}

    // The document's Content-Type as read.
    const ContentTypeReceiver& ContentType() const { return contentType_; }

private:
    MultipartSignedReceiver* receiver_ = nullptr;
    ContentTypeReceiver contentType_;
    StructuredFieldMaker field_;
    MultipartSignedMaker signedMaker_;
    MultipartMaker multipart_;
};
