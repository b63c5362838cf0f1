// The nesting walk shared by the readers of content message files.
#include "agent/sites/content/DigestReceiver.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/streams/ReadReader.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::uint32_t multipartMixedCode = 0x5000;
constexpr std::uint32_t multipartUnknownCode = 0x500E;

bool IsLeafContainerType(MIMEType type) {
    const std::uint32_t code = type.Value();
    return code == multipartMixedCode || code == MIMEType::multipartRelated ||
           code == multipartUnknownCode;
}

} // namespace

// The parsers of one open container: the maker of its messages, the splitter of its parts and,
// for a signed body, the remover that lets only the first part through to the maker.
struct DigestReceiver::Container {
    MessageMaker maker;
    MultipartSplitter splitter;
    SignatureRemover remover{maker};
};

DigestReceiver::DigestReceiver() {
    contentType_.Reset(MIMEType::textPlain);
}

DigestReceiver::~DigestReceiver() = default;

void DigestReceiver::Start(std::uint64_t position) {
    if (depth_ >= maxDepth) throw InvalidMIMEData();
    ++depth_;
    ignoreBody_ = false;
    types_.push_back(currentType_);
    contentType_.Reset(currentType_.Value() == MIMEType::multipartDigest ? MIMEType::messageRFC822
                                                                         : MIMEType::textPlain);
    startPosition_ = position;
    bodyPosition_ = position;
}

DataReceiver& DigestReceiver::ContentTypeField() {
    contentTypeMaker_(contentType_);
    return contentTypeValue_;
}

void DigestReceiver::ContentTypeValue::Start() {
    try {
        maker_.Start();
    } catch (const DataOverflow&) {
        throw InvalidMIMEData();
    }
}

void DigestReceiver::ContentTypeValue::Receive(ConstData bytes) {
    try {
        maker_.Receive(bytes);
    } catch (const DataOverflow&) {
        throw InvalidMIMEData();
    }
}

void DigestReceiver::ContentTypeValue::ReceiveEnd() {
    try {
        maker_.ReceiveEnd();
    } catch (const DataOverflow&) {
        throw InvalidMIMEData();
    }
}

DataReceiver& DigestReceiver::StartField(std::uint64_t, ConstData) {
    return DataReceiver::Ignore();
}

// optional: each field's value goes whole to the receiver that StartField hands out, so the field's
// end leaves nothing to do
void DigestReceiver::EndField(std::uint64_t) {}

DigestReceiver::Container& DigestReceiver::PushContainer() {
    if (openContainers_ == containers_.size()) containers_.push_back(std::make_unique<Container>());
    Container& container = *containers_[openContainers_++];
    container.maker(*this);
    return container;
}

void DigestReceiver::PopContainer() {
    if (openContainers_ > 0) --openContainers_;
}

LineReceiver& DigestReceiver::OpenParts(bool removeSignature) {
    Container& container = PushContainer();
    if (!removeSignature) return container.splitter(container.maker, contentType_.Boundary());
    container.remover.Reset();
    return container.splitter(container.remover, contentType_.Boundary());
}

LineReceiver& DigestReceiver::OpenMessage() {
    return PushContainer().maker;
}

LineReceiver& DigestReceiver::StartBody(std::uint64_t position) {
    bodyPosition_ = position;
    currentType_ = contentType_.Type();
    switch (currentType_.Value()) {
    case MIMEType::multipartDigest:
        ignoreBody_ = false;
        return OpenParts(false);
    case MIMEType::multipartSigned:
        ignoreBody_ = false;
        return OpenParts(true);
    case MIMEType::messageRFC822:
        ignoreBody_ = false;
        return OpenMessage();
    default:
        ignoreBody_ = true;
        return IgnoreLineReceiver::Instance();
    }
}

LineReceiver& DigestReceiver::StartLeafBody(std::uint64_t position) {
    bodyPosition_ = position;
    currentType_ = contentType_.Type();
    if (IsLeafContainerType(currentType_)) return OpenParts(false);
    if (currentType_.Value() == MIMEType::messageRFC822) {
        ignoreBody_ = false;
        return OpenMessage();
    }
    ignoreBody_ = true;
    return IgnoreLineReceiver::Instance();
}

void DigestReceiver::PopType() {
    if (types_.empty()) {
        currentType_ = MIMEType::messageRFC822;
        return;
    }
    currentType_ = types_.back();
    types_.pop_back();
}

void DigestReceiver::ReceiveEnd(std::uint64_t position) {
    bodyPosition_ = position;
    if (depth_ > 0) --depth_;
    ignoreBody_ = true;
    switch (currentType_.Value()) {
    case MIMEType::multipartDigest:
    case MIMEType::multipartSigned:
    case MIMEType::messageRFC822:
        PopContainer();
        ignoreBody_ = false;
        break;
    default:
        break;
    }
    PopType();
}

void DigestReceiver::ReceiveLeafEnd(std::uint64_t position) {
    bodyPosition_ = position;
    if (depth_ > 0) --depth_;
    if (IsLeafContainerType(currentType_)) {
        PopContainer();
    } else if (currentType_.Value() == MIMEType::messageRFC822) {
        PopContainer();
        ignoreBody_ = false;
    } else {
        ignoreBody_ = true;
    }
    PopType();
}

void DigestReceiver::Reset() {
    ignoreBody_ = false;
    depth_ = 0;
    startPosition_ = 0;
    bodyPosition_ = 0;
    contentType_.Reset(MIMEType::textPlain);
    types_.clear();
    openContainers_ = 0;
    currentType_ = MIMEType::messageRFC822;
}

bool DigestReceiver::AnalysisType() const {
    return contentType_.Type().Value() == MIMEType::multipartRelated &&
           Ascii::EqualIgnoringCase(
               ConstData(std::string_view(contentType_.TypeParameter())),
               ConstData(std::string_view("application/x-tarnel-ridezevi-analysis")));
}

void DigestMaker::Start() {
    receiver_.Reset();
    started_ = false;
}

void DigestMaker::Receive(ConstData bytes) {
    if (bytes.IsEmpty()) return;
    if (!started_) {
        started_ = true;
        lines_.Start();
    }
    lines_.Receive(bytes);
}

void DigestMaker::ReceiveEnd() {
    if (started_) lines_.ReceiveEnd();
    started_ = false;
    receiver_.Reset();
}

void ReadDigest(DataReader& reader, DigestReceiver& receiver) {
    DigestMaker maker(receiver);
    ReadReader(reader, maker);
}
