// A MessageReceiver for tests that writes every call it gets, and every call its value and body
// receivers get, as one event text ("Field(5,subject)", "ValueStart", "V:a", "B:Break(9,10)"
// ...). Adjacent pieces of the same value or body line are joined, so the events do not depend
// on how the input was cut into pieces.
#pragma once

#include "foundation/text/messages/MessageReceiver.h"

#include <cstdint>
#include <string>
#include <vector>

class MessageRecorder : public MessageReceiver {
public:
    std::vector<std::string> events;

    // The fields as "name=value", in order.
    std::vector<std::string> Fields() const;
    // The body's text and breaks as one string ("\n" for each break).
    std::string Body() const;

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    void EndField(std::uint64_t position) override;
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

private:
    // Appends `text` to the last event when that one starts with `prefix`, else adds it.
    void AddText(const std::string& prefix, ConstData text);

    class Value : public DataReceiver {
    public:
        explicit Value(MessageRecorder& owner) : owner_(owner) {}
        void Start() override { owner_.events.push_back("ValueStart"); }
        void Receive(ConstData bytes) override { owner_.AddText("V:", bytes); }
        void ReceiveEnd() override { owner_.events.push_back("ValueEnd"); }
        using DataReceiver::Receive;

    private:
        MessageRecorder& owner_;
    };

    class BodyLines : public LineReceiver {
    public:
        explicit BodyLines(MessageRecorder& owner) : owner_(owner) {}
        void Start(std::uint64_t position) override;
        void Receive(ConstData text) override { owner_.AddText("B:T:", text); }
        void ReceiveLineBreak(Range<std::uint64_t> range) override;
        void ReceiveEnd(std::uint64_t position) override;
        using LineReceiver::Receive;

    private:
        MessageRecorder& owner_;
    };

    Value value_{*this};
    BodyLines body_{*this};
};
