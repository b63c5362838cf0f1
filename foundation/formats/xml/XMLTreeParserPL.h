// XMLTreeParserPL: the reader that builds a tree of XMLElementPL nodes and keeps it from one
// document to the next, reusing its nodes, so that documents of one shape are read without making
// new nodes. The first start tag met with no element open becomes the root; every other start tag
// becomes a child of the innermost open element; an end tag closes the innermost element whatever
// its name; character data goes to the innermost element's text and is dropped outside the root;
// processing instructions are ignored.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/xml/SimpleXMLParserPL.h"
#include "foundation/formats/xml/XMLElementPL.h"

#include <vector>

class XMLTreeParserPL : public SimpleXMLParserPL {
public:
    XMLTreeParserPL() = default;

    // Parses the next piece of a document into the tree. Throws XMLNestingTooDeep for an element
    // below maximumXMLNestingDepth open ones; the document is dropped then (no element stays
    // open) and the tree holds what was read before.
    void Parse(const UStringRef<UTF8>& text);

    // The root of the last document read; an unnamed element before the first one.
    XMLElementPL& GetRoot() noexcept { return root_; }
    const XMLElementPL& GetRoot() const noexcept { return root_; }

    // Closes every open element; the tree stays.
    void Reset() noexcept { open_.clear(); }

private:
    void StartElement(const UStringRef<UTF8>& name,
                      const XMLAttributePointers& attributes) override;
    void EndElement(const UStringRef<UTF8>& name) override;
    void Characters(const UStringRef<UTF8>& text) override;

    XMLElementPL root_;
    // The open elements, innermost last. Children live in lists, so these stay valid while
    // siblings are added.
    std::vector<XMLElementPL*> open_;
};
