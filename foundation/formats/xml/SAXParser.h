// SimpleXML::SAXParser: the reader SimpleXMLParserPL with its events passed on to an XMLReceiver.
// The attributes of a start tag become a map ordered by name, in which a later attribute of the
// same name replaces an earlier one; end tags lose their names; processing instructions are
// dropped. SimpleXML::ParseXMLToTree reads a whole document into an XMLElement tree.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/xml/SimpleXMLParserPL.h"
#include "foundation/formats/xml/XMLElement.h"
#include "foundation/formats/xml/XMLReceiver.h"

#include <cstddef>
#include <memory>

namespace SimpleXML {

class SAXParser : public SimpleXMLParserPL {
public:
    // `receiver` must outlive the parser.
    explicit SAXParser(XMLReceiver& receiver) : receiver_(receiver) {}

    // Whether an attribute named "encoding" has the value "UTF-8", both without regard to ASCII
    // case (the test of an XML declaration).
    static bool HasUTF8Encoding(const XMLAttributePointers& attributes);

private:
    void StartElement(const UStringRef<UTF8>& name,
                      const XMLAttributePointers& attributes) override;
    void EndElement(const UStringRef<UTF8>& name) override;
    void Characters(const UStringRef<UTF8>& text) override;

    XMLReceiver& receiver_;
    XMLAttributeMap attributes_;
};

// The root element of the document `text`: the last element begun with no element open. Throws
// FormatError when the text holds no start tag, and XMLNestingTooDeep (a FormatError) when it
// nests elements deeper than maximumXMLNestingDepth. Text behind the last tag is not part of any
// element.
std::unique_ptr<XMLElement> ParseXMLToTree(const UStringRef<UTF8>& text);
// The same, and XMLTooManyElements (a FormatError) when the text holds more than
// `maximumElements` elements, before the tree grows past them.
std::unique_ptr<XMLElement> ParseXMLToTree(const UStringRef<UTF8>& text,
                                           std::size_t maximumElements);

} // namespace SimpleXML
