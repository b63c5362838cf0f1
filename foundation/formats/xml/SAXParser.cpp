// SimpleXML::SAXParser and ParseXMLToTree.
#include "foundation/formats/xml/SAXParser.h"

#include "foundation/formats/xml/XMLTreeParser.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/textops/TextComparison.h"

#include <cstdint>

namespace SimpleXML {

bool SAXParser::HasUTF8Encoding(const XMLAttributePointers& attributes) {
    for (const XMLAttributePair* attribute : attributes)
        if (CompareIgnoreCase(attribute->first, U8("encoding")) == 0 &&
            CompareIgnoreCase(attribute->second, U8("UTF-8")) == 0)
            return true;
    return false;
}

void SAXParser::StartElement(const UStringRef<UTF8>& name, const XMLAttributePointers& attributes) {
    attributes_.clear();
    for (const XMLAttributePair* attribute : attributes)
        attributes_.insert_or_assign(attribute->first, attribute->second);
    receiver_.StartElement(name, attributes_);
}

void SAXParser::EndElement(const UStringRef<UTF8>& /*name*/) {
    receiver_.EndElement();
}

void SAXParser::Characters(const UStringRef<UTF8>& text) {
    receiver_.Characters(text);
}

std::unique_ptr<XMLElement> ParseXMLToTree(const UStringRef<UTF8>& text) {
    return ParseXMLToTree(text, SIZE_MAX);
}

std::unique_ptr<XMLElement> ParseXMLToTree(const UStringRef<UTF8>& text,
                                           std::size_t maximumElements) {
    XMLTreeParser tree(maximumElements);
    SAXParser parser(tree);
    parser.Parse(text);
    std::unique_ptr<XMLElement> root = tree.TakeRoot();
    if (!root) throw FormatError();
    return root;
}

} // namespace SimpleXML
