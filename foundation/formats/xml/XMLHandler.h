// XMLHandler: the events of the byte-level XML reader (SimpleXMLParserPL). A handler gets start
// tags with their attributes, end tags, character data and processing instructions, in document
// order. Names, texts and attribute pairs belong to the reader and are valid only during the call.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/xml/Pair.h"
#include "foundation/text/strings/SharedUString.h"

#include <vector>

// One attribute of a tag: its name and its decoded value.
using XMLAttributePair = Pair<SharedUString<UTF8>, SharedUString<UTF8>>;
// The attributes of one tag in document order, duplicates kept.
using XMLAttributePointers = std::vector<const XMLAttributePair*>;

class XMLHandler {
public:
    virtual ~XMLHandler() = default;
    // A start tag.
    virtual void StartElement(const UStringRef<UTF8>& name,
                              const XMLAttributePointers& attributes) = 0;
    // An end tag; the name is as written, never compared with the start tag's.
    virtual void EndElement(const UStringRef<UTF8>& name) = 0;
    // A piece of character data. One run of text may arrive in several pieces.
    virtual void Characters(const UStringRef<UTF8>& text) = 0;
    // A tag whose name begins with "?" (the name includes it).
    // optional: a handler that has no use for processing instructions (the document's
    // "<?xml ...?>" heading among them) lets them pass.
    virtual void DoProcessingInstructionElement(const UStringRef<UTF8>& /*name*/,
                                                const XMLAttributePointers& /*attributes*/) {}
};
