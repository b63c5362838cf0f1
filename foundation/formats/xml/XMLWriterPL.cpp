// XMLWriterPL: name checks, layout, tags, character data and comments.
#include "foundation/formats/xml/XMLWriterPL.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/formats/xml/XMLErrors.h"
#include "foundation/text/textops/TextSearch.h"

// Streams an XML document by putting tags and text straight into the output as the calls come in.
// Two pieces of state carry over between calls: open_ holds the names still to be closed,
// innermost last, and last_ holds the kind of thing written last. The layout follows from them:
// the depth of open_ gives the tabs, and last_ tells whether an end tag has just been written.
// BeginDocument has to come first, because it starts the receiver and opens the root, and
// EndDocument last, because it closes what is open and ends the receiver.
const XMLAttributeList XMLWriterPL::m_emptyAttributeList;

namespace {

bool IsNameStart(std::uint8_t byte) {
    return Ascii::Alphabetic().Contains(byte) || byte == '_' || byte == ':';
}

bool IsNameByte(std::uint8_t byte) {
    return IsNameStart(byte) || Ascii::Numeric().Contains(byte) || byte == '.' || byte == '-' ||
           byte == 0xB7;
}

// `text` with a blank between any two adjacent "-".
CopiedUString<UTF8> SeparateDashes(const UStringRef<UTF8>& text) {
    CopiedUString<UTF8> separated;
    std::uint8_t previous = 0;
    for (const UTF8::Unit byte : UStringRef<UTF8>(text)) {
        // `previous` holds the last dash of the text, not the blank put in, so runs are split
        // throughout: "---" becomes "- - -".
        if (byte == '-' && previous == '-') separated += static_cast<UTF8::Unit>(' ');
        separated += byte;
        previous = byte;
    }
    return separated;
}

} // namespace

XMLWriterPL::XMLWriterPL(LineReceiver& receiver, const XMLFormatStyle& style)
    : output_(receiver), style_(style) {}

void XMLWriterPL::BeginDocument(const UStringRef<UTF8>& rootName,
                                const XMLAttributeList& attributes,
                                const NullOr<UStringRef<UTF8>>& encoding) {
    output_.Start();
    output_.Put(U8("<?xml version=\"1.0\""));
    if (encoding) {
        output_.Put(U8(" encoding=\""));
        output_.Put(*encoding);
        output_.Put(U8("\""));
    }
    output_.Put(U8("?>"));
    BeginElement(rootName, attributes);
}

void XMLWriterPL::BeginDocument(const UStringRef<UTF8>& rootName,
                                const UStringRef<UTF8>& encoding) {
    // An empty encoding becomes null here, as the other overload would write encoding="" for an
    // empty one.
    BeginDocument(rootName, m_emptyAttributeList,
                  encoding.IsEmpty() ? NullOr<UStringRef<UTF8>>() : encoding);
}

void XMLWriterPL::BeginElement(const UStringRef<UTF8>& name, const XMLAttributeList& attributes) {
    // Checked before the line break and before open_ and last_ change, so a throw leaves the
    // writer as it was.
    if (checkNames_) CheckNames(name, attributes);
    // The new name is not on open_ yet, so the root gets no tabs and its children get one.
    if (style_.BreaksLines()) PutLineBreak(open_.size());
    output_.Put(U8("<"));
    output_.Put(name);
    // Iterated without the list's cursor, which the shared empty list must not have moved.
    for (const auto& [attributeName, value] : attributes) {
        output_.Put(U8(" "));
        output_.Put(attributeName);
        output_.Put(U8("=\""));
        output_.PutEscaped(value, XMLEscaping::LineAttributeValue);
        output_.Put(U8("\""));
    }
    output_.Put(U8(">"));
    open_.emplace_back(name);
    last_ = Last::StartTag;
}

void XMLWriterPL::EndElement() {
    if (open_.empty()) return;
    // The element is still on open_, hence the 1 taken off to line up with its start tag. In
    // <a><b></b></a> only </a> gets a new line, since </b> follows a start tag.
    if (last_ == Last::EndTag && style_.BreaksLines()) PutLineBreak(open_.size() - 1);
    output_.Put(U8("</"));
    output_.Put(open_.back());
    output_.Put(U8(">"));
    open_.pop_back();
    last_ = Last::EndTag;
}

void XMLWriterPL::WriteString(const UStringRef<UTF8>& text) {
    if (last_ == Last::EndTag && style_.BreaksLines()) output_.PutLineBreak();
    output_.PutEscaped(text, XMLEscaping::LineCharacterData);
    last_ = Last::Content;
}

void XMLWriterPL::WriteComment(const UStringRef<UTF8>& text) {
    if (style_.BreaksLines()) output_.PutLineBreak();
    output_.Put(U8("<!-- "));
    // A line feed in first place does not count: "\nabc" gives false, "a\nb" gives true.
    const bool multiline =
        text.SizeInUnits() > 1 && Find(text.Middle(1, text.SizeInUnits()), '\n') != text.end();
    if (multiline) output_.PutLineBreak();
    output_.PutLines(SeparateDashes(text));
    if (multiline) output_.PutLineBreak();
    // The blank keeps a dash that ends the text apart from the closing mark.
    output_.Put(U8(" -->"));
    last_ = Last::Content;
}

void XMLWriterPL::EndDocument() {
    while (!open_.empty())
        EndElement();
    output_.End();
}

bool XMLWriterPL::IsValidName(const UStringRef<UTF8>& name) {
    // Emptiness is tested first because the next test reads the first byte.
    if (name.IsEmpty() || !IsNameStart(*name.begin())) return false;
    for (const UTF8::Unit byte : name)
        if (!IsNameByte(byte)) return false;
    return true;
}

void XMLWriterPL::CheckNames(const UStringRef<UTF8>& name,
                             const XMLAttributeList& attributes) const {
    if (!IsValidName(name)) throw InvalidXMLElementName(name);
    for (const auto& [attributeName, value] : attributes)
        if (!IsValidName(attributeName)) throw InvalidXMLAttributeName(name, attributeName);
}

void XMLWriterPL::PutLineBreak(std::size_t tabs) {
    output_.PutLineBreak();
    if (style_.Indents()) output_.PutTabs(tabs);
}
