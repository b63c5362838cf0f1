// Fuzz target: arbitrary bytes as a MIME message walked by MessagePartMaker, every multipart body
// split by MultipartMaker into messages, fed whole and in pieces of 1 to 16 bytes (the first byte
// chooses). Reading fails only with InvalidMIMEData or DataOverflow; both feeds give the same
// calls, with every position inside the input, every part ending where it began or later, and
// never more messages open than the walker's limit.
#include "foundation/formats/mime/MessagePartMaker.h"
#include "foundation/formats/mime/MultipartMaker.h"
#include "foundation/text/streams/LineMaker.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Fuzz::Require;

// Splits a multipart body with MultipartMaker, each part read as a message by its own maker.
class MultipartMessages : public MessageSplitterFactory {
public:
    LineReceiver& CreateSplitter(MessageReceiver& target,
                                 ContentTypeReceiver& contentType) override {
        readers_.push_back(std::make_unique<Reader>(target));
        Reader& reader = *readers_.back();
        reader.lines = &reader.multipart(contentType.Boundary(), reader);
        return *reader.lines;
    }
    void Release(LineReceiver& splitter) override {
        if (!readers_.empty() && readers_.back()->lines == &splitter) readers_.pop_back();
    }

private:
    struct Reader : MultipartReceiver {
        explicit Reader(MessageReceiver& target) : message(target) {}
        void Start(std::uint64_t) override {}
        LineReceiver& StartPart(std::uint64_t) override { return message; }
        void EndPart(std::uint64_t) override {}
        void ReceiveEnd(std::uint64_t) override {}
        MessageMaker message;
        MultipartMaker multipart;
        LineReceiver* lines = nullptr;
    };
    std::vector<std::unique_ptr<Reader>> readers_;
};

// Writes down every call, checking positions against the input's size.
class Recorder : public MessagePartReceiver {
public:
    explicit Recorder(std::size_t size) : size_(size) {}

    void Start(std::uint64_t position) override { Note("S", position); }
    DataReceiver& StartField(std::uint64_t position, ConstData name) override {
        Note("F" + Fuzz::Text(name), position);
        return DataReceiver::Ignore();
    }
    void EndField(std::uint64_t position) override { Note("f", position); }
    LineReceiver& StartBody(std::uint64_t position) override {
        Note("B", position);
        return body_;
    }
    void ReceiveEnd(std::uint64_t position) override { Note("E", position); }
    bool RecurseStartBody(std::uint64_t position, MIMEType& type) override {
        Note("R" + std::to_string(type.Value()), position);
        return type.Major() == MIMEMajorType::multipart;
    }
    void RecurseEnd(std::uint64_t position, MIMEType& type) override {
        Note("r" + std::to_string(type.Value()), position);
    }
    MessageSplitterFactory& SplitterFactory(MIMEType&) override { return factory_; }

    std::string events;

private:
    void Note(const std::string& event, std::uint64_t position) {
        Require(position <= size_);
        events += event + "@" + std::to_string(position) + " ";
    }

    class Body : public LineReceiver {
    public:
        explicit Body(Recorder& owner) : owner_(owner) {}
        void Start(std::uint64_t position) override { start_ = position; }
        void Receive(ConstData text) override { owner_.events += Fuzz::Text(text); }
        void ReceiveLineBreak(Range<std::uint64_t> range) override {
            Require(range.first < range.second && range.second <= owner_.size_);
            owner_.events += "|";
        }
        void ReceiveEnd(std::uint64_t position) override { Require(start_ <= position); }
        using LineReceiver::Receive;

    private:
        Recorder& owner_;
        std::uint64_t start_ = 0;
    };

    std::size_t size_;
    Body body_{*this};
    MultipartMessages factory_;
};

std::string Outcome(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    Recorder recorder(size);
    MessagePartMaker walker(recorder);
    MessageMaker message(walker);
    LineMaker lines(message);
    try {
        lines.Start();
        for (std::size_t at = 0; at < size; at += piece) {
            lines.Receive(ConstData(data + at, data + std::min(size, at + piece)));
            Require(walker.Depth() <= MessagePartMaker::maximumDepth);
        }
        lines.ReceiveEnd();
        Require(walker.Depth() == 0);
    } catch (const InvalidMIMEData&) {
        return recorder.events + " InvalidMIMEData";
    } catch (const DataOverflow&) {
        return recorder.events + " DataOverflow";
    }
    return recorder.events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t piece = size ? data[0] % 16 + 1 : 1;
    Require(Outcome(data, size, std::max<std::size_t>(size, 1)) == Outcome(data, size, piece));
    return 0;
}
