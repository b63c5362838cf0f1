// The walk of nested MIME parts.
#include "foundation/formats/mime/MessagePartMaker.h"

#include <string_view>

namespace {

bool IsContentType(ConstData name) {
    return std::string_view(reinterpret_cast<const char*>(name.begin()), name.Size()) ==
           "content-type";
}

} // namespace

MIMEType MessagePartReceiver::DefaultMessageType(MIMEType& parent) {
    return parent == MIMEType::multipartDigest ? MIMEType::messageRFC822 : MIMEType::textPlain;
}

LineReceiver& DigestSplitterFactory::CreateSplitter(MessageReceiver& target,
                                                    ContentTypeReceiver& contentType) {
    if (inUse_ == readers_.size()) readers_.push_back(std::make_unique<Reader>());
    Reader& reader = *readers_[inUse_++];
    reader.message(target);
    return reader.splitter(reader.message, contentType.Boundary());
}

void DigestSplitterFactory::Release(LineReceiver& splitter) {
    if (inUse_ > 0 && &readers_[inUse_ - 1]->splitter == &splitter) --inUse_;
}

MessagePartMaker::MessagePartMaker(MessagePartReceiver& receiver) : receiver_(receiver) {
    field_(contentType_);
}

MessagePartMaker::~MessagePartMaker() {
    Reset();
}

void MessagePartMaker::Reset() {
    while (!parents_.empty())
        PopParent();
    types_.clear();
    contentType_.Reset(MIMEType::textPlain);
    current_ = MIMEType::messageRFC822;
    split_ = true;
}

void MessagePartMaker::PopParent() {
    const Parent parent = parents_.back();
    parents_.pop_back();
    parent.factory->Release(*parent.splitter);
}

void MessagePartMaker::Start(std::uint64_t position) {
    if (types_.size() >= maximumDepth) throw InvalidMIMEData();
    types_.push_back(current_);
    current_ = receiver_.DefaultMessageType(current_);
    contentType_.Reset(current_);
    receiver_.Start(position);
}

DataReceiver& MessagePartMaker::StartField(std::uint64_t position, ConstData name) {
    if (!IsContentType(name)) return receiver_.StartField(position, name);
    DataReceiver& theirs = receiver_.StartField(position, name);
    return tee_(field_(contentType_), theirs);
}

void MessagePartMaker::EndField(std::uint64_t position) {
    receiver_.EndField(position);
}

LineReceiver& MessagePartMaker::StartBody(std::uint64_t position) {
    current_ = contentType_.Type();
    if (!receiver_.RecurseStartBody(position, current_)) {
        split_ = false;
        return receiver_.StartBody(position);
    }
    split_ = true;
    MessageSplitterFactory& factory = receiver_.SplitterFactory(current_);
    LineReceiver& splitter = factory.CreateSplitter(*this, contentType_);
    parents_.push_back({&factory, &splitter});
    return splitter;
}

void MessagePartMaker::ReceiveEnd(std::uint64_t position) {
    if (split_) {
        receiver_.RecurseEnd(position, current_);
        if (!parents_.empty()) PopParent();
    } else {
        receiver_.ReceiveEnd(position);
        split_ = true;
    }
    if (types_.empty()) return;
    current_ = types_.back();
    types_.pop_back();
}
