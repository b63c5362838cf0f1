// XMLWriterPL: writes an XML document as lines to a LineReceiver (the compliance request and
// response files). It checks element and attribute names and throws before writing a tag with an
// invalid one, and it writes character data as plain ASCII: every byte from 0x80 up becomes a
// "&#x" reference, which the system's reader turns back into the same byte. Line feeds and
// carriage returns inside values and character data are written as references too, so that a
// line of output never holds a line-break byte; the receiver decides what a line break is made
// of. An element is never written in the empty-element form. The writer does not own its
// receiver.
#pragma once

#include "foundation/core/containers/NullOr.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/xml/ListPL.h"
#include "foundation/formats/xml/Pair.h"
#include "foundation/formats/xml/XMLFormatStyle.h"
#include "foundation/formats/xml/XMLOutput.h"
#include "foundation/text/streams/LineReceiver.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <vector>

// The attributes of one tag, written in list order.
using XMLAttributeList = ListPL<Pair<CopiedUString<UTF8>, CopiedUString<UTF8>>>;

class XMLWriterPL {
public:
    using XMLFormatStyle = ::XMLFormatStyle;

    // A shared empty attribute list.
    static const XMLAttributeList m_emptyAttributeList;

    XMLWriterPL(LineReceiver& receiver, const XMLFormatStyle& style);
    XMLWriterPL(const XMLWriterPL&) = delete;
    XMLWriterPL& operator=(const XMLWriterPL&) = delete;

    // Starts the receiver, writes the XML declaration (with the encoding when one is given) and
    // the root start tag.
    void BeginDocument(const UStringRef<UTF8>& rootName, const XMLAttributeList& attributes,
                       const NullOr<UStringRef<UTF8>>& encoding);
    // The same without attributes; an empty encoding means none.
    void BeginDocument(const UStringRef<UTF8>& rootName, const UStringRef<UTF8>& encoding);
    // Throws InvalidXMLElementName or InvalidXMLAttributeName, writing nothing of the tag, when a
    // name is not a valid XML name (ASCII letters, digits, ".", "-", "_", ":" and the byte 0xB7,
    // not beginning with a digit, ".", "-" or 0xB7).
    void BeginElement(const UStringRef<UTF8>& name,
                      const XMLAttributeList& attributes = m_emptyAttributeList);
    // The end tag of the innermost open element; nothing when no element is open.
    void EndElement();
    void WriteString(const UStringRef<UTF8>& text);
    // A comment. The text is written as it is, except that a blank is put between any two
    // adjacent "-" so that no "--" can end the comment early, and its line endings become line
    // breaks.
    void WriteComment(const UStringRef<UTF8>& text);
    // Closes every open element and ends the receiver.
    void EndDocument();

    // Whether `name` is a name the writer accepts.
    static bool IsValidName(const UStringRef<UTF8>& name);

private:
    enum class Last : std::uint8_t { Nothing = 0, StartTag = 1, Content = 2, EndTag = 3 };

    void CheckNames(const UStringRef<UTF8>& name, const XMLAttributeList& attributes) const;
    void PutLineBreak(std::size_t tabs);

    LineReceiverOutput output_;
    XMLFormatStyle style_;
    bool checkNames_ = true;
    std::vector<CopiedUString<UTF8>> open_;
    Last last_ = Last::Nothing;
};
