// The part walk of the analysis readers: the walker reads every part's content type; a guard
// between the message makers and the walker turns a malformed value into an unrecognised type.
#include "agent/eval/analysis/AnalysisPartReceiver.h"

#include "foundation/core/exceptions/DebuggableException.h"

// Passes the messages to the walker; a content-type value that the walker's lexer refuses (a
// control byte, a name past its capacity) stops there and marks the part's type malformed.
class AnalysisPartReceiver::Guard : public MessageReceiver {
public:
    Guard(MessagePartMaker& walker, bool& malformed) : walker_(walker), value_(malformed) {}

    void Start(std::uint64_t position) override { walker_.Start(position); }
    DataReceiver& StartField(std::uint64_t position, ConstData name) override {
        DataReceiver& field = walker_.StartField(position, name);
        if (name != ConstData("content-type")) return field;
        return value_(field);
    }
    void EndField(std::uint64_t position) override { walker_.EndField(position); }
    LineReceiver& StartBody(std::uint64_t position) override { return walker_.StartBody(position); }
    void ReceiveEnd(std::uint64_t position) override { walker_.ReceiveEnd(position); }

private:
    class Value : public DataReceiver {
    public:
        explicit Value(bool& malformed) : malformed_(malformed) {}
        DataReceiver& operator()(DataReceiver& field) {
            field_ = &field;
            return *this;
        }
        void Start() override {
            Guarded([this] { field_->Start(); });
        }
        void Receive(ConstData bytes) override {
            Guarded([this, bytes] { field_->Receive(bytes); });
        }
        void ReceiveEnd() override {
            Guarded([this] { field_->ReceiveEnd(); });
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

        bool& malformed_;
        DataReceiver* field_ = nullptr;
    };

    MessagePartMaker& walker_;
    Value value_;
};

// Nested parts go back through the guard.
class AnalysisPartReceiver::GuardedFactory : public MessageSplitterFactory {
public:
    explicit GuardedFactory(MessageReceiver& guard) : guard_(guard) {}
    LineReceiver& CreateSplitter(MessageReceiver&, ContentTypeReceiver& contentType) override {
        return parts_.CreateSplitter(guard_, contentType);
    }
    void Release(LineReceiver& splitter) override { parts_.Release(splitter); }

private:
    MessageReceiver& guard_;
    DigestSplitterFactory parts_;
};

AnalysisPartReceiver::AnalysisPartReceiver()
    : walker_(std::make_unique<MessagePartMaker>(*this)),
      guard_(std::make_unique<Guard>(*walker_, contentTypeMalformed_)),
      factory_(std::make_unique<GuardedFactory>(*guard_)) {}

AnalysisPartReceiver::~AnalysisPartReceiver() {
    // The splitters a failed reading left open go back to the factory while it lives.
    walker_->Reset();
}

MessageReceiver& AnalysisPartReceiver::Reader() {
    walker_->Reset();
    ClearContentType();
    return *guard_;
}

bool AnalysisPartReceiver::RecurseStartBody(MIMEType type) {
    return type == MIMEType::multipartDigest || type == MIMEType::multipartRelated ||
           type == MIMEType::multipartSigned;
}

void AnalysisPartReceiver::Start(std::uint64_t) {
    ClearContentType();
}

DataReceiver& AnalysisPartReceiver::StartField(std::uint64_t, ConstData) {
    // The walker reads "content-type" itself.
    return DataReceiver::Ignore();
}

// optional: the walker reads the content type itself and every other field is dropped, so a field's
// end carries nothing it needs
void AnalysisPartReceiver::EndField(std::uint64_t) {}

// optional: a leaf part's lines went to the analysis as they came, so its end has nothing left to
// finish
void AnalysisPartReceiver::ReceiveEnd(std::uint64_t) {}

bool AnalysisPartReceiver::RecurseStartBody(std::uint64_t, MIMEType& type) {
    partType_ = type;
    return RecurseStartBody(PartType());
}

MessageSplitterFactory& AnalysisPartReceiver::SplitterFactory(MIMEType&) {
    return *factory_;
}

MIMEType AnalysisPartReceiver::PartType() const {
    return contentTypeMalformed_ ? MIMEType(MIMEType::unrecognisedMajor) : partType_;
}

void AnalysisPartReceiver::ClearContentType() {
    partType_ = MIMEType::textPlain;
    contentTypeMalformed_ = false;
}
