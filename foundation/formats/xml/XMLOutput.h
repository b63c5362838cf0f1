// XMLOutput: where the XML writers put their text, with the escaping they share. A subclass
// delivers pieces of text and line breaks to its sink: TextReceiverOutput as UTF-8 text to a
// UTextReceiver (a line break is a line feed), LineReceiverOutput as lines to a LineReceiver (a
// line break is a ReceiveLineBreak, and the stream positions are counted).
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/streams/LineReceiver.h"
#include "foundation/text/strings/UTextReceiver.h"

#include <cstddef>
#include <cstdint>

// What an escaped text is written as. Every byte not named is written as it is.
enum class XMLEscaping : std::uint8_t {
    // " & < > as entities.
    AttributeValue,
    // " & < > as entities; carriage return and line feed as "&#x0d;" and "&#x0a;", so that a value
    // never breaks a line.
    LineAttributeValue,
    // & < > as entities; the control bytes other than tab, line feed and carriage return (which
    // XML cannot carry as they are) as "&#x" references that the reader turns back into them.
    CharacterData,
    // & < > as entities; every byte from 0x80 up, carriage return and line feed as "&#x"
    // references, so that the text is plain ASCII on one line.
    LineCharacterData,
};

class XMLOutput {
public:
    virtual ~XMLOutput() = default;

    // The next piece of text; it holds no line break except inside text that a caller passes on
    // unchanged.
    virtual void Put(const UStringRef<UTF8>& text) = 0;
    virtual void PutLineBreak() = 0;

    void PutTabs(std::size_t count);
    // `text` escaped as `escaping` says; each run of bytes that needs no escape goes out in one
    // Put.
    void PutEscaped(const UStringRef<UTF8>& text, XMLEscaping escaping);
    // `text` with each of its line endings (CR, LF or CR LF) as a line break.
    void PutLines(const UStringRef<UTF8>& text);
};

class TextReceiverOutput : public XMLOutput {
public:
    // `receiver` is not owned and must outlive the output.
    explicit TextReceiverOutput(UTextReceiver<UTF8>& receiver) : receiver_(receiver) {}

    void Start() { receiver_.Start(UTF8()); }
    void End() { receiver_.ReceiveEnd(); }
    void Put(const UStringRef<UTF8>& text) override;
    void PutLineBreak() override;

private:
    UTextReceiver<UTF8>& receiver_;
};

class LineReceiverOutput : public XMLOutput {
public:
    // `receiver` is not owned and must outlive the output.
    explicit LineReceiverOutput(LineReceiver& receiver) : receiver_(receiver) {}

    // The stream starts at position 0.
    void Start();
    void End() { receiver_.ReceiveEnd(position_); }
    void Put(const UStringRef<UTF8>& text) override;
    // A break of one byte (a line feed) at the current position.
    void PutLineBreak() override;

private:
    LineReceiver& receiver_;
    std::uint64_t position_ = 0;
};
