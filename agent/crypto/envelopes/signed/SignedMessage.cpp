#include "agent/crypto/envelopes/signed/SignedMessage.h"

#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <string_view>

namespace {

bool FieldNameIs(ConstData name, std::string_view wanted) {
    return std::string_view(reinterpret_cast<const char*>(name.begin()), name.Size()) == wanted;
}

} // namespace

DataReceiver& PKCS7SignatureMaker::operator()(PKCS7SignatureSet& signatures) {
    signatures_ = &signatures;
    return *this;
}

void PKCS7SignatureMaker::Start() {
    bytes_.clear();
    tooLong_ = false;
}

void PKCS7SignatureMaker::Receive(ConstData bytes) {
    if (tooLong_) return;
    if (bytes.Size() > maximumSignatureSize - bytes_.size()) {
        tooLong_ = true;
        std::string().swap(bytes_);
        return;
    }
    bytes_.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

void PKCS7SignatureMaker::ReceiveEnd() {
    if (signatures_ == nullptr) throw StreamTargetNotSet();
    const std::string bytes = std::move(bytes_);
    bytes_.clear();
    if (tooLong_) return;
    AutoPKCS7 signature;
    try {
        AutoBIO bio = NewBIO(ConstData(bytes.data(), bytes.size()));
        signature = ReadPKCS7(bio.Get());
    } catch (const DebuggableException&) {
        return;
    }
    // The set keeps detached SignedData only and drops anything else.
    signatures_->Add(std::move(signature));
}

MessageReceiver& SignatureMaker::operator()(SignatureSet& signatures) {
    signatures_ = &signatures;
    return *this;
}

void SignatureMaker::Start(std::uint64_t) {
    contentType_.Reset(MIMEType::textPlain);
    encoding_.clear();
}

DataReceiver& SignatureMaker::StartField(std::uint64_t, ConstData name) {
    if (FieldNameIs(name, "content-type")) return field_(contentType_);
    if (FieldNameIs(name, "content-transfer-encoding"))
        return encodingCopy_(encoding_, encodingCapacity);
    return DataReceiver::Ignore();
}

LineReceiver& SignatureMaker::StartBody(std::uint64_t) {
    if (signatures_ == nullptr) throw StreamTargetNotSet();
    if (contentType_.Type() != MIMEType::applicationPKCS7Signature)
        return IgnoreLineReceiver::Instance();
    return decoding_(encoding_, collector_(*signatures_));
}

SignatureSplitter::SignatureSplitter(LineReceiver& content, DataReceiver& digest,
                                     LineReceiver& signature) {
    (*this)(content, digest, signature);
}

LineReceiver& SignatureSplitter::operator()(LineReceiver& content, DataReceiver& digest,
                                            LineReceiver& signature) {
    Reset();
    content_ = &content;
    digest_ = &digest;
    signature_ = &signature;
    return *this;
}

void SignatureSplitter::Start(std::uint64_t position) {
    if (!firstPart_) {
        signature_->Start(position);
        return;
    }
    start_ = end_ = position;
    content_->Start(position);
    digest_->Start();
}

void SignatureSplitter::Receive(ConstData text) {
    if (!firstPart_) {
        signature_->Receive(text);
        return;
    }
    content_->Receive(text);
    digest_->Receive(text);
}

void SignatureSplitter::ReceiveLineBreak(Range<std::uint64_t> range) {
    if (!firstPart_) {
        signature_->ReceiveLineBreak(range);
        return;
    }
    content_->ReceiveLineBreak(range);
    digest_->Receive(ConstData("\r\n"));
}

void SignatureSplitter::ReceiveEnd(std::uint64_t position) {
    if (!firstPart_) {
        signature_->ReceiveEnd(position);
        return;
    }
    end_ = position;
    firstPart_ = false;
    content_->ReceiveEnd(position);
    digest_->ReceiveEnd();
}

MessageReceiver& SignedMessageMaker::operator()(LineReceiver& content, SignatureSet& signatures) {
    content_ = &content;
    signatures_ = &signatures;
    return *this;
}

SignatureSet& SignedMessageMaker::Signatures() const {
    if (signatures_ == nullptr || content_ == nullptr) throw StreamTargetNotSet();
    return *signatures_;
}

void SignedMessageMaker::Start(std::uint64_t) {
    Signatures().Clear();
    contentType_.Reset(MIMEType::textPlain);
    hashes_.reset();
}

DataReceiver& SignedMessageMaker::StartField(std::uint64_t, ConstData name) {
    if (FieldNameIs(name, "content-type")) return field_(contentType_);
    return DataReceiver::Ignore();
}

LineReceiver& SignedMessageMaker::StartBody(std::uint64_t) {
    SignatureSet& signatures = Signatures();
    if (contentType_.Type() != MIMEType::multipartSigned) throw NotASignedMessage();
    hashes_ = std::make_unique<HashSet>();
    DataReceiver& digest = (*hashes_)(contentType_.Micalg());
    LineReceiver& signatureParts = signatureMessage_(signatureMaker_(signatures));
    return multipart_(splitter_(*content_, digest, signatureParts), contentType_.Boundary());
}

void SignedMessageMaker::ReceiveEnd(std::uint64_t) {
    // A document whose body never began has digested nothing and verifies no signer.
    if (hashes_) Signatures().VerifySigners(*hashes_);
}
