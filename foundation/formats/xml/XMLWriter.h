// XMLWriter: streams an XML document as UTF-8 text to a UTextReceiver. It writes the user-interface
// messages, the pending-restart list and the initialisation-vector history, and whole XMLElement
// trees. Element and attribute names are written as given; attribute values and character data
// are escaped. An element is never written in the empty-element form: one without content reads
// <a></a>. The writer does not check the order of calls; it writes one document and does not own
// its receiver.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/xml/XMLElement.h"
#include "foundation/formats/xml/XMLFormatStyle.h"
#include "foundation/formats/xml/XMLOutput.h"
#include "foundation/text/strings/SharedUString.h"
#include "foundation/text/strings/UTextReceiver.h"

#include <cstdint>
#include <vector>

class XMLWriter {
public:
    using XMLFormatStyle = ::XMLFormatStyle;
    enum EncodingDeclaration : std::uint8_t { WithUTF8Encoding = 0, WithoutEncoding = 1 };
    enum EndDocumentStyle : std::uint8_t { FinalLineBreak = 0, NoFinalLineBreak = 1 };

    XMLWriter(UTextReceiver<UTF8>& receiver, const XMLFormatStyle& style);
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    // Starts the receiver and writes the XML declaration, with or without encoding="UTF-8".
    XMLWriter& BeginDocument(EncodingDeclaration declaration);
    // A start tag, left open for attributes; a NUL-terminated name is taken as UTF-8.
    XMLWriter& BeginElement(const UStringRef<UTF8>& name);
    XMLWriter& BeginElement(const char* name);
    // An attribute of the element just begun, before any content of it.
    XMLWriter& AddAttribute(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value);
    XMLWriter& AddAttribute(const char* name, const UStringRef<UTF8>& value);
    // Character data, escaped. Bytes from 0x80 up are written as they are.
    XMLWriter& WriteString(const UStringRef<UTF8>& text);
    // The text verbatim in a CDATA section. Each "]]>" in the text is split across two sections,
    // so the text always reads back unchanged.
    XMLWriter& WriteCData(const UStringRef<UTF8>& text);
    // The end tag of the innermost open element; nothing when no element is open.
    XMLWriter& EndElement();
    // The element with its attributes in name order, its value and its children.
    XMLWriter& WriteXMLElement(const XMLElement& element);
    // Closes every open element, writes a final line feed when asked, and ends the receiver.
    XMLWriter& EndDocument(EndDocumentStyle style);

private:
    enum class State : std::uint8_t {
        Nothing = 0,
        StartTagOpen = 1,
        ContentBegun = 2,
        CharacterData = 3,
        EndTag = 4,
    };

    void CloseStartTag();
    // What every content begins with: the start tag closed and, after an end tag, a line break.
    void BeginContent();

    TextReceiverOutput output_;
    XMLFormatStyle style_;
    std::vector<SharedUString<UTF8>> open_;
    State state_ = State::Nothing;
};
