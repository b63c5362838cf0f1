// XMLSave, XMLLoad and their attribute forms for texts and file locations.
#include "foundation/formats/xml/XMLValues.h"

#include "foundation/text/textops/TextSearch.h"

#include <algorithm>

namespace {

// Maps texts and file locations to element content and attributes by thin calls on XMLWriter and
// XMLElement. Saving chooses the form of the content by the bytes of the text; loading takes the
// value from the element tree and converts it to the target's type. A location is saved as its
// path, by the same rules as a text.
bool HoldsMarkup(UStringRef<UTF8> text) {
    return std::any_of(text.begin(), text.begin() + text.SizeInUnits(),
                       [](UTF8::Unit byte) { return byte == '<' || byte == '&' || byte == '>'; });
}

} // namespace

void XMLSave(XMLWriter& writer, const UStringRef<UTF8>& text) {
    // The text a<b goes out as CDATA, while a]]>b holds the end mark of a section and is escaped
    // instead.
    if (HoldsMarkup(text) && !Contains(text, U8("]]>"))) {
        writer.WriteCData(text);
        return;
    }
    writer.WriteString(text);
}

void XMLLoad(const XMLElement& element, AutoUString<UTF8>& target) {
    target = MakeUString(element.GetValue());
}

void XMLLoad(const XMLElement& element, SharedUString<UTF8>& target) {
    target = element.GetValue();
}

void XMLLoad(const XMLElement& element, CopiedUString<UTF8>& target) {
    target = element.GetValue();
}

void XMLSaveAttribute(XMLWriter& writer, const UStringRef<UTF8>& name,
                      const UStringRef<UTF8>& value) {
    writer.AddAttribute(name, value);
}

void XMLLoadAttribute(const XMLElement& element, const UStringRef<UTF8>& name,
                      AutoUString<UTF8>& target) {
    // The lookup throws before the assignment, which is why the target keeps its old value when
    // the attribute is absent.
    target = MakeUString(element.GetAttribute(name).Ref());
}

void XMLLoadAttribute(const XMLElement& element, const UStringRef<UTF8>& name,
                      SharedUString<UTF8>& target) {
    target = element.GetAttribute(name);
}

void XMLLoadAttribute(const XMLElement& element, const UStringRef<UTF8>& name,
                      CopiedUString<UTF8>& target) {
    target = element.GetAttribute(name).Ref();
}

void XMLSave(XMLWriter& writer, const FileLocation& location) {
    XMLSave(writer, location.PathRef());
}

void XMLLoad(const XMLElement& element, FileLocation& location) {
    location = FileLocation(element.GetValue());
}
