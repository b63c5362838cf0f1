// SimpleXML::SAXParser and ParseXMLToTree.
#include "foundation/xml/SAXParser.h"

#include "foundation/bytes/Ascii.h"
#include "foundation/fileerrors/FormatError.h"
#include "foundation/xml/XMLTreeParser.h"

namespace SimpleXML {

namespace {

bool SameIgnoringCase(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    return Ascii::EqualIgnoringCase(ConstData(a.begin(), a.begin() + a.SizeInUnits()),
                                    ConstData(b.begin(), b.begin() + b.SizeInUnits()));
}

} // namespace

bool SAXParser::HasUTF8Encoding(const XMLAttributePointers& attributes) {
    for (const XMLAttributePair* attribute : attributes)
        if (SameIgnoringCase(attribute->first, U8("encoding")) &&
            SameIgnoringCase(attribute->second, U8("UTF-8")))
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
    XMLTreeParser tree;
    SAXParser parser(tree);
    parser.Parse(text);
    std::unique_ptr<XMLElement> root = tree.TakeRoot();
    if (!root) throw FormatError();
    return root;
}

} // namespace SimpleXML
