// XMLTreeParser: the receiver that turns SAX events into a tree of XMLElement nodes. A start tag
// met with no element open becomes the root (replacing an earlier one); any other becomes a child
// of the innermost open element and the new innermost; an end tag closes the innermost element;
// character data is appended to the innermost element and dropped when none is open.
#pragma once

#include "foundation/formats/xml/XMLElement.h"
#include "foundation/formats/xml/XMLReceiver.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class XMLTreeParser : public XMLReceiver {
public:
    // At most `maximumElements` elements (the root among them); XMLTooManyElements for the next.
    explicit XMLTreeParser(std::size_t maximumElements = SIZE_MAX)
        : maximumElements_(maximumElements) {}

    // Throws XMLNestingTooDeep for an element below maximumXMLNestingDepth open ones.
    void StartElement(const UStringRef<UTF8>& name, const XMLAttributeMap& attributes) override;
    void EndElement() override;
    void Characters(const UStringRef<UTF8>& text) override;

    bool HasRoot() const noexcept { return root_ != nullptr; }
    // The root, by transfer (null when no start tag was met); open elements are forgotten.
    std::unique_ptr<XMLElement> TakeRoot() noexcept;

private:
    std::unique_ptr<XMLElement> root_;
    // The open elements, innermost last. Only the innermost one gains children, so the vectors
    // holding the others never move them.
    std::vector<XMLElement*> open_;
    const std::size_t maximumElements_;
    std::size_t elements_ = 0;
};
