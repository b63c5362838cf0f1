// Fuzz target: arbitrary bytes read as question-id text. Every question handed to the asker has
// an id of at most 40 bytes and no line break in its text; and the receiver gives the same
// questions and the same copied lines whether the text comes whole or byte by byte.
#include "files/analysis/Qider.h"
#include "foundation/text/streams/LineMaker.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Writes each question as "[id=text]" and everything else it is given as it came.
struct Transcript : LineReceiver {
    std::string text;
    void Start(std::uint64_t) override {}
    void Receive(ConstData bytes) override {
        text.append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
    }
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t>) override { text += '\n'; }
    void ReceiveEnd(std::uint64_t) override {}
};

struct CheckingAsker : QuestionIdAsker {
    explicit CheckingAsker(Transcript& output) : output(output) {}
    void SetId(ConstData bytes) override {
        if (bytes.Size() > Qider::maximumIdLength) std::abort();
        id.assign(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
    }
    void Start(std::uint64_t) override {
        question.clear();
        open = true;
    }
    void Receive(ConstData bytes) override {
        question.append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
    }
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t>) override {}
    void ReceiveEnd(std::uint64_t) override {
        if (!open) return;
        open = false;
        if (question.find_first_of("\r\n") != std::string::npos) std::abort();
        output.text += "[" + id + "=" + question + "]";
    }
    Transcript& output;
    std::string id, question;
    bool open = false;
};

std::string Read(const std::uint8_t* data, std::size_t size, bool byteByByte) {
    Transcript output;
    CheckingAsker asker(output);
    QidReceiver receiver(output, asker);
    receiver.Start(0);
    LineMaker lines(receiver);
    lines.Start(0);
    if (byteByByte) {
        for (std::size_t i = 0; i < size; ++i)
            lines.Receive(ConstData(data + i, data + i + 1));
    } else {
        lines.Receive(ConstData(data, data + size));
    }
    lines.ReceiveEnd();
    return output.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (Read(data, size, false) != Read(data, size, true)) std::abort();
    return 0;
}
