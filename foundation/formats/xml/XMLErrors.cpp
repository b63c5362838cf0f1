// The messages of the name errors of XMLWriterPL, made by the {name} formatter.
#include "foundation/formats/xml/XMLErrors.h"

#include "foundation/text/format/FormatPlusArguments.h"

namespace {

// Builds each message as an owned text in a helper and passes a view of it to the ExceptionPL
// constructor. That text is a temporary which lives until the base constructor has returned, so
// the view is valid throughout the call.
AutoUString<UTF8> ElementNameMessage(const UStringRef<UTF8>& elementName) {
    const UStringRef<UTF8> format =
        U8("Unable to write XML element with invalid element name '{s}'");
    return MakeUString(UFormat(format, format) + elementName);
}

AutoUString<UTF8> AttributeNameMessage(const UStringRef<UTF8>& elementName,
                                       const UStringRef<UTF8>& attributeName) {
    const UStringRef<UTF8> format = U8("Unable to write XML element '{elementName}' with invalid "
                                       "attribute name '{attributeName}'");
    // The arguments are appended in the order of the placeholders, element name first and
    // attribute name second.
    return MakeUString(UFormat(format, format) + elementName + attributeName);
}

} // namespace

InvalidXMLElementName::InvalidXMLElementName(const UStringRef<UTF8>& elementName)
    : ExceptionPL(ElementNameMessage(elementName).Ref()) {}

InvalidXMLAttributeName::InvalidXMLAttributeName(const UStringRef<UTF8>& elementName,
                                                 const UStringRef<UTF8>& attributeName)
    : ExceptionPL(AttributeNameMessage(elementName, attributeName).Ref()) {}
