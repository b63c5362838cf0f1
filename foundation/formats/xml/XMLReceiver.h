// XMLReceiver: the receiving end of SimpleXML::SAXParser. It gets each start tag with its
// attributes as a map ordered by name, each end tag (without its name) and the character data.
// Every operation does nothing by default.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/xml/XMLElement.h"

class XMLReceiver {
public:
    virtual ~XMLReceiver() = default;
    // optional: a handler overrides the events it reads; other elements and their text are skipped
    virtual void StartElement(const UStringRef<UTF8>& /*name*/,
                              const XMLAttributeMap& /*attributes*/) {}
    // optional: a handler overrides the events it reads; other elements and their text are skipped
    virtual void EndElement() {}
    // optional: a handler overrides the events it reads; other elements and their text are skipped
    virtual void Characters(const UStringRef<UTF8>& /*text*/) {}
};
