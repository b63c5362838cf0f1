// XMLTreeParser: tree building from SAX events.
#include "foundation/formats/xml/XMLTreeParser.h"

#include "foundation/formats/xml/XMLErrors.h"

#include <utility>

// Keeps the path from the root to the innermost element in open_, as plain pointers into the tree
// that root_ owns; each event acts on the end of that path.
void XMLTreeParser::StartElement(const UStringRef<UTF8>& name, const XMLAttributeMap& attributes) {
    if (elements_ == maximumElements_) throw XMLTooManyElements();
    ++elements_;
    if (open_.empty()) {
        root_ = std::make_unique<XMLElement>(name, attributes);
        open_.push_back(root_.get());
        return;
    }
    if (open_.size() >= maximumXMLNestingDepth) throw XMLNestingTooDeep();
    open_.push_back(&open_.back()->AddChildElement(XMLElement(name, attributes)));
}

void XMLTreeParser::EndElement() {
    if (!open_.empty()) open_.pop_back();
}

void XMLTreeParser::Characters(const UStringRef<UTF8>& text) {
    if (!open_.empty()) open_.back()->AppendCharacters(text);
}

std::unique_ptr<XMLElement> XMLTreeParser::TakeRoot() noexcept {
    // The pointers in open_ lead into the tree being handed over, so they are dropped before the
    // caller owns it.
    open_.clear();
    return std::move(root_);
}
