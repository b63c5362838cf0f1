// Helpers shared by the XML tests: views of standard strings and back, a handler that records
// the reader's events as text, and receivers that collect what the writers write.
#pragma once

#include "foundation/formats/xml/SimpleXMLParserPL.h"
#include "foundation/text/streams/LineReceiver.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

inline UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

inline std::string Str(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// Records every event of the reader as one line of text:
//   start NAME [N=V,...]   end NAME   chars TEXT   pi NAME [N=V,...]
class RecordingHandler : public XMLHandler {
public:
    std::vector<std::string> events;

    void StartElement(const UStringRef<UTF8>& name,
                      const XMLAttributePointers& attributes) override {
        events.push_back("start " + Str(name) + Attributes(attributes));
    }
    void EndElement(const UStringRef<UTF8>& name) override { events.push_back("end " + Str(name)); }
    void Characters(const UStringRef<UTF8>& text) override {
        events.push_back("chars " + Str(text));
    }
    void DoProcessingInstructionElement(const UStringRef<UTF8>& name,
                                        const XMLAttributePointers& attributes) override {
        events.push_back("pi " + Str(name) + Attributes(attributes));
    }

private:
    static std::string Attributes(const XMLAttributePointers& attributes) {
        if (attributes.empty()) return "";
        std::string text = " [";
        for (const XMLAttributePair* attribute : attributes) {
            if (text.size() > 2) text += ",";
            text += Str(attribute->first) + "=" + Str(attribute->second);
        }
        return text + "]";
    }
};

// The events of `document` parsed in one piece.
inline std::vector<std::string> EventsOf(const std::string& document) {
    RecordingHandler handler;
    SimpleXMLParserPL parser(handler);
    parser.Parse(View(document));
    return handler.events;
}

// Collects a UTF-8 text stream into a string.
class TextCollector : public UStringBuilder<UTF8> {
public:
    std::string Text() const { return Str(Ref()); }
};

// Collects lines, writing each line break as "\n", and checks that the stream positions of the
// breaks and of the end agree with the bytes received and that no text holds a line-break byte.
class LineCollector : public LineReceiver {
public:
    std::string text;
    bool started = false;
    bool ended = false;

    void Start(std::uint64_t position) override {
        EXPECT_EQ(position, 0u);
        started = true;
    }
    void Receive(ConstData bytes) override {
        for (std::uint8_t byte : bytes)
            EXPECT_TRUE(byte != '\r' && byte != '\n') << "a line break inside a line";
        text.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
        position_ += bytes.Size();
    }
    void ReceiveLineBreak(Range<std::uint64_t> range) override {
        EXPECT_EQ(range.first, position_);
        EXPECT_EQ(range.Size(), 1u);
        position_ = range.second;
        text += "\n";
    }
    void ReceiveEnd(std::uint64_t position) override {
        EXPECT_EQ(position, position_);
        ended = true;
    }
    using LineReceiver::Receive;

private:
    std::uint64_t position_ = 0;
};
