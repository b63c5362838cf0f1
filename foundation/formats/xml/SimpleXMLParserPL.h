// SimpleXMLParserPL: the system's XML reader, a byte-level state machine for the XML that the
// system's own writers produce. It is not a general or validating parser: it reports start tags
// with their attributes, end tags, character data and processing instructions to an XMLHandler,
// decodes the four named references and "&#x" references below 256, and never fails on any input;
// every byte sequence gives some series of events. It works on bytes and never decodes UTF-8.
//
// A document may be given in pieces: the state survives between calls to Parse, and nothing is
// reported at the end of a piece, so text not yet followed by "<" or "&" waits for the next one.
//
// Beyond the core state table the reader accepts, for robustness:
//  - empty-element tags (<a/>, <a b="1"/>): a start tag followed by its end tag;
//  - an attribute without "=" or without a quoted value (<a b>, <a b=>): an empty value; bytes of
//    an unquoted value are skipped;
//  - a reference without ";": ended by "<" in text or by the closing quote in a value, and passed
//    on unchanged;
//  - declarations (a tag whose name begins with "!", such as <!DOCTYPE ...>): skipped.
// Only the blank separates inside tags; tabs and line breaks belong to the name or value read.
//
// Should the handler throw, the reader drops the rest of the document and its state, so that the
// next Parse starts a new document, and the exception passes on. A handler must not call Parse
// of the reader that is calling it.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/xml/XMLHandler.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <vector>

// optional: the parser's own events do nothing, so that a subclass that takes them overrides only
// those it needs.
class SimpleXMLParserPL : public XMLHandler {
public:
    enum class State : std::uint8_t {
        Text,
        TextReference,
        TagName,
        EndTagName,
        InTag,
        AttributeName,
        AttributeEquals,
        AttributeValue,
        ValueReference,
        Comment,
        CData,
    };

    // Events go to the parser itself, to be overridden by a subclass.
    SimpleXMLParserPL();
    // Events go to `handler`, which must outlive the parser.
    explicit SimpleXMLParserPL(XMLHandler& handler);
    SimpleXMLParserPL(const SimpleXMLParserPL&) = delete;
    SimpleXMLParserPL& operator=(const SimpleXMLParserPL&) = delete;
    ~SimpleXMLParserPL() override = default;

    // Runs every byte of `text` through the state machine.
    void Parse(const UStringRef<UTF8>& text);

    State GetState() const noexcept { return state_; }

    void StartElement(const UStringRef<UTF8>&, const XMLAttributePointers&) override {}
    void EndElement(const UStringRef<UTF8>&) override {}
    void Characters(const UStringRef<UTF8>&) override {}

protected:
    // The one place where the state changes: the exit action of the old state, the entry action
    // of the new one, then the new state is stored.
    void TransitionState(State newState);
    // The reference collected (from "&" up to and including ";", when there is one) decoded:
    // "&lt;", "&gt;", "&amp;", "&quot;" give their character, "&#x" with hexadecimal digits and ";"
    // the byte of that value when it is below 256; anything else comes back unchanged. The view is
    // valid until the next byte is parsed.
    UStringRef<UTF8> DecodeEscapeString();

private:
    void Step(std::uint8_t byte);
    void StepText(std::uint8_t byte);
    // In a reference of the text or value state `owner`: ";" returns there, `ownerEnd` (the byte
    // that would end the owner) returns there and goes on to `afterOwner`.
    void StepReference(std::uint8_t byte, State owner, std::uint8_t ownerEnd, State afterOwner);
    void StepTagName(std::uint8_t byte);
    void StepInTag(std::uint8_t byte);
    void StepAttributeValue(std::uint8_t byte);
    void StepComment(std::uint8_t byte);
    void StepCData(std::uint8_t byte);

    void Exit(State newState);
    void Enter(State newState);
    // Reports and empties the text buffer, when it holds anything.
    void FlushText();
    // Reports the tag just ended with ">".
    void ReportTag();
    // Stores the current name and value as the next attribute of the tag.
    void CompleteAttribute();
    // Back to the state of a new parser (the attribute slots stay for reuse).
    void Restart() noexcept;

    XMLHandler* handler_;
    State state_ = State::Text;
    std::uint8_t current_ = 0;
    // The delay line of CDATA content: the last two bytes seen (previous_[0] the latest), of which
    // `held_` are valid. It keeps the "]]" of the end marker out of the text.
    std::uint8_t previous_[2] = {0, 0};
    std::uint8_t held_ = 0;
    std::uint8_t quote_ = 0;
    // Consecutive "-" inside a comment, counted up to 2.
    std::uint8_t dashes_ = 0;
    // The tag being read ended with "/" before its ">".
    bool emptyElement_ = false;

    CopiedUString<UTF8> text_;
    CopiedUString<UTF8> reference_;
    CopiedUString<UTF8> tagName_;
    CopiedUString<UTF8> attributeName_;
    CopiedUString<UTF8> attributeValue_;
    std::uint8_t decodedByte_ = 0;

    // Kept from tag to tag; the first attributeCount_ belong to the current tag.
    std::vector<XMLAttributePair> attributeSlots_;
    std::size_t attributeCount_ = 0;
    XMLAttributePointers handedOut_;
};
