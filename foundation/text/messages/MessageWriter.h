// MessageWriter: the writing side of header-and-body messages. It takes the calls of a
// MessageReceiver (fields, then a body) and writes "Name: value" lines and then the body's
// lines to an output LineReceiver; a flattener over that output picks the line ends (CR LF for
// HTTP heads). A value given in several lines becomes a folded field: each continuation line
// starts with a TAB.
#pragma once

#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>

class MessageWriter : public MessageReceiver {
public:
    MessageWriter() = default;
    explicit MessageWriter(LineReceiver& output) { (*this)(output); }
    MessageWriter(const MessageWriter&) = delete;
    MessageWriter& operator=(const MessageWriter&) = delete;

    // Binds the output (not owned; it must outlive the message) and returns the writer.
    MessageWriter& operator()(LineReceiver& output);

    // The output's Start.
    void Start(std::uint64_t position) override;
    // Writes the name and ": "; the value written into the returned receiver follows it.
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // Ends the field's line.
    void EndField(std::uint64_t position) override;
    // Writes the empty line that ends the head; the body's lines go to the returned receiver.
    LineReceiver& StartBody(std::uint64_t position) override;
    // The output's ReceiveEnd.
    void ReceiveEnd(std::uint64_t position) override;

private:
    // The lines of a field's value: each break is passed on and followed by a TAB.
    class HeaderLineWriter final : public LineReceiver {
    public:
        // optional: the header writer writes each line as it comes to an output that is open
        // already
        void Start(std::uint64_t) override {}
        void Receive(ConstData text) override;
        void ReceiveLineBreak(Range<std::uint64_t> range) override;
        // optional: the header writer wrote each line as it came, so the end of the headers writes
        // nothing more
        void ReceiveEnd(std::uint64_t) override {}
        using LineReceiver::Receive;
        LineReceiver* output = nullptr;
    };
    // The body's lines, passed on unchanged.
    class MessageBodyWriter final : public LineReceiver {
    public:
        // optional: the body writer writes each line as it comes to an output that is open already
        void Start(std::uint64_t) override {}
        void Receive(ConstData text) override;
        void ReceiveLineBreak(Range<std::uint64_t> range) override;
        // optional: the body writer wrote each line as it came, so the end of the body writes
        // nothing more
        void ReceiveEnd(std::uint64_t) override {}
        using LineReceiver::Receive;
        LineReceiver* output = nullptr;
    };

    LineReceiver& Output() const;

    LineReceiver* output_ = nullptr;
    HeaderLineWriter header_;
    MessageBodyWriter body_;
    LineMaker lines_{header_};
};
