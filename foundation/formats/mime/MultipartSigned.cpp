// Separating the parts of a multipart/signed document.
#include "foundation/formats/mime/MultipartSigned.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

#include <string_view>

LineReceiver& MultipartSignedSignatureIgnorer::StartSignedPart(HashAlgorithmSet) {
    if (signedPart_ == nullptr) throw StreamTargetNotSet();
    return *signedPart_;
}

MultipartReceiver& MultipartSignedMaker::operator()(MultipartSignedReceiver& receiver,
                                                    HashAlgorithmSet micalg) {
    receiver_ = &receiver;
    micalg_ = micalg;
    return *this;
}

MultipartSignedReceiver& MultipartSignedMaker::Receiver() const {
    if (receiver_ == nullptr) throw StreamTargetNotSet();
    return *receiver_;
}

void MultipartSignedMaker::Start(std::uint64_t) {
    first_ = true;
    Receiver().Start();
}

LineReceiver& MultipartSignedMaker::StartPart(std::uint64_t) {
    if (first_) return receiver_->StartSignedPart(micalg_);
    return receiver_->StartSignaturePart();
}

void MultipartSignedMaker::EndPart(std::uint64_t) {
    first_ = false;
}

void MultipartSignedMaker::ReceiveEnd(std::uint64_t) {
    receiver_->ReceiveEnd();
}

void MultipartSignedSplitter::Start(std::uint64_t) {
    contentType_.Reset(MIMEType::textPlain);
}

DataReceiver& MultipartSignedSplitter::StartField(std::uint64_t, ConstData name) {
    if (std::string_view(reinterpret_cast<const char*>(name.begin()), name.Size()) !=
        "content-type")
        return DataReceiver::Ignore();
    return field_(contentType_);
}

LineReceiver& MultipartSignedSplitter::StartBody(std::uint64_t) {
    if (receiver_ == nullptr) throw StreamTargetNotSet();
    if (contentType_.Type() != MIMEType::multipartSigned) throw NotASignedMessage();
    return multipart_(contentType_.Boundary(), signedMaker_(*receiver_, contentType_.Micalg()));
}
