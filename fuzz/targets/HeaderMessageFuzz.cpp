// Fuzz target: arbitrary bytes as a header-and-body message and as header lines alone, fed whole
// and in pieces whose size the first byte chooses. Both feeds must give the same events; every
// field must be started and ended in turn, with a lower-case name of at most 48 bytes and a
// value without line-break bytes; positions must never go back nor beyond the input.
#include "foundation/text/messages/HeaderMaker.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/LineMaker.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Records the calls as event texts, joining adjacent pieces of a value or a body line, and
// checks the frame of fields and positions as they come.
class CheckingReceiver : public MessageReceiver {
public:
    explicit CheckingReceiver(std::uint64_t size) : size_(size) {}

    std::vector<std::string> events;

    void Start(std::uint64_t position) override { Event("start", position); }
    DataReceiver& StartField(std::uint64_t position, ConstData name) override {
        Require(!fieldOpen_);
        Require(name.Size() > 0 && name.Size() <= HeaderMaker::nameCapacity);
        for (std::uint8_t byte : name)
            Require(byte != ':' && !(byte >= 'A' && byte <= 'Z'));
        fieldOpen_ = true;
        Event("field " + MakeString(name), position);
        return value_;
    }
    void EndField(std::uint64_t position) override {
        Require(fieldOpen_);
        fieldOpen_ = false;
        Event("end field", position);
    }
    LineReceiver& StartBody(std::uint64_t position) override {
        Require(!fieldOpen_ && !bodyStarted_);
        bodyStarted_ = true;
        Event("body", position);
        return body_;
    }
    void ReceiveEnd(std::uint64_t position) override {
        Require(!fieldOpen_);
        Event("end", position);
    }

private:
    class Value : public DataReceiver {
    public:
        explicit Value(CheckingReceiver& owner) : owner_(owner) {}
        void Start() override { owner_.events.push_back("value"); }
        void Receive(ConstData bytes) override { owner_.Text("v:", bytes); }
        void ReceiveEnd() override { owner_.events.push_back("value end"); }
        using DataReceiver::Receive;

    private:
        CheckingReceiver& owner_;
    };

    class Body : public LineReceiver {
    public:
        explicit Body(CheckingReceiver& owner) : owner_(owner) {}
        void Start(std::uint64_t position) override { owner_.Event("body start", position); }
        void Receive(ConstData text) override { owner_.Text("b:", text); }
        void ReceiveLineBreak(Range<std::uint64_t> range) override {
            Require(range.first < range.second && range.Size() <= 2);
            owner_.Event("break", range.first);
            owner_.Event("to", range.second);
        }
        void ReceiveEnd(std::uint64_t position) override { owner_.Event("body end", position); }
        using LineReceiver::Receive;

    private:
        CheckingReceiver& owner_;
    };

    void Event(const std::string& what, std::uint64_t position) {
        Require(position >= last_ && position <= size_);
        last_ = position;
        events.push_back(what + " " + std::to_string(position));
    }
    void Text(const std::string& prefix, ConstData bytes) {
        for (std::uint8_t byte : bytes)
            Require(byte != '\r' && byte != '\n');
        if (!events.empty() && events.back().starts_with(prefix))
            events.back() += MakeString(bytes);
        else
            events.push_back(prefix + MakeString(bytes));
    }

    std::uint64_t size_;
    std::uint64_t last_ = 0;
    bool fieldOpen_ = false;
    bool bodyStarted_ = false;
    Value value_{*this};
    Body body_{*this};
};

// The events of `input` through `maker`, fed in pieces of `piece` bytes (0: whole).
template <class Maker>
std::vector<std::string> Events(ConstData input, std::size_t piece, bool wholeMessage) {
    CheckingReceiver receiver(input.Size());
    Maker maker(receiver);
    LineMaker lines(maker);
    lines.Start();
    const std::size_t step = piece ? piece : input.Size();
    for (std::size_t from = 0; from < input.Size(); from += step) {
        const std::size_t count = std::min<std::size_t>(step, input.Size() - from);
        lines.Receive(ConstData(input.begin() + from, count));
    }
    lines.ReceiveEnd();
    if (wholeMessage) Require(receiver.events.back() == "end " + std::to_string(input.Size()));
    return receiver.events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData input(data, size);
    const std::size_t piece = size ? data[0] % 16 + 1 : 1;
    Require(Events<MessageMaker>(input, 0, true) == Events<MessageMaker>(input, piece, true));
    Require(Events<HeaderMaker>(input, 0, false) == Events<HeaderMaker>(input, piece, false));
    return 0;
}
