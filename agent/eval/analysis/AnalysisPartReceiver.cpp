// The part walk of the analysis readers: one message maker and one splitter per open container,
// kept for reuse once the container is done.
#include "agent/eval/analysis/AnalysisPartReceiver.h"

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/text/messages/MessageMaker.h"

struct AnalysisPartReceiver::Container {
    MessageMaker maker;
    MultipartSplitter splitter;
};

// Passes a content-type value to the lexer; a value the lexer refuses (a control byte, a word
// past a fixed capacity) leaves the part with an unrecognised type.
class AnalysisPartReceiver::ContentTypeValue : public DataReceiver {
public:
    ContentTypeValue(StructuredFieldMaker& maker, bool& malformed)
        : maker_(maker), malformed_(malformed) {}
    void Start() override {
        malformed_ = false;
        Guarded([this] { maker_.Start(); });
    }
    void Receive(ConstData bytes) override {
        Guarded([this, bytes] { maker_.Receive(bytes); });
    }
    void ReceiveEnd() override {
        Guarded([this] { maker_.ReceiveEnd(); });
    }
    using DataReceiver::Receive;

private:
    template <class Step>
    void Guarded(Step step) {
        if (malformed_) return;
        try {
            step();
        } catch (const InvalidMIMEData&) {
            malformed_ = true;
        } catch (const DataOverflow&) {
            malformed_ = true;
        }
    }

    StructuredFieldMaker& maker_;
    bool& malformed_;
};

AnalysisPartReceiver::AnalysisPartReceiver()
    : contentTypeValue_(
          std::make_unique<ContentTypeValue>(contentTypeMaker_, contentTypeMalformed_)) {
    contentType_.Reset(MIMEType::textPlain);
}

AnalysisPartReceiver::~AnalysisPartReceiver() = default;

bool AnalysisPartReceiver::RecurseStartBody(MIMEType type) {
    return type == MIMEType::multipartDigest || type == MIMEType::multipartRelated ||
           type == MIMEType::multipartSigned;
}

void AnalysisPartReceiver::Start(std::uint64_t) {
    if (openedParts_.size() >= maxDepth) throw InvalidMIMEData();
    openedParts_.push_back(false);
    ClearContentType();
}

DataReceiver& AnalysisPartReceiver::StartField(std::uint64_t, ConstData name) {
    if (name == ConstData("content-type")) return ContentTypeField();
    return DataReceiver::Ignore();
}

void AnalysisPartReceiver::EndField(std::uint64_t) {}

void AnalysisPartReceiver::ReceiveEnd(std::uint64_t) {
    if (openedParts_.empty()) return;
    if (openedParts_.back() && openContainers_ > 0) --openContainers_;
    openedParts_.pop_back();
}

DataReceiver& AnalysisPartReceiver::ContentTypeField() {
    contentTypeMaker_(contentType_);
    return *contentTypeValue_;
}

MIMEType AnalysisPartReceiver::PartType() const {
    return contentTypeMalformed_ ? MIMEType(MIMEType::unrecognisedMajor) : contentType_.Type();
}

void AnalysisPartReceiver::ClearContentType() {
    contentType_.Reset(MIMEType::textPlain);
    contentTypeMalformed_ = false;
}

LineReceiver* AnalysisPartReceiver::OpenParts() {
    if (!RecurseStartBody(PartType()) || openedParts_.empty()) return nullptr;
    if (openContainers_ == containers_.size()) containers_.push_back(std::make_unique<Container>());
    Container& container = *containers_[openContainers_++];
    openedParts_.back() = true;
    container.maker(*this);
    return &container.splitter(container.maker, contentType_.Boundary());
}
