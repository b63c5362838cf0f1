// XMLElementPL: copying, reuse of children through the cursor, and attribute lookup.
#include "foundation/formats/xml/XMLElementPL.h"

#include "foundation/text/textops/TextComparison.h"

#include <utility>

XMLElementPL::XMLElementPL(const UStringRef<UTF8>& name,
                           std::span<const XMLAttributePair> attributes)
    : name_(name), attributes_(attributes.begin(), attributes.end()) {}

XMLElementPL::XMLElementPL(const UStringRef<UTF8>& name,
                           std::span<const XMLAttributePair* const> attributes)
    : name_(name) {
    SetAttributes(attributes);
}

XMLElementPL::XMLElementPL(const XMLElementPL& other)
    : name_(other.name_), attributes_(other.attributes_), text_(other.text_),
      children_(other.children_) {}

XMLElementPL& XMLElementPL::operator=(const XMLElementPL& other) {
    if (this == &other) return *this;
    XMLElementPL copy(other);
    return *this = std::move(copy);
}

// A moved list keeps its nodes, but a cursor at the end would point at the old list's end.
XMLElementPL::XMLElementPL(XMLElementPL&& other) noexcept
    : name_(std::move(other.name_)), attributes_(std::move(other.attributes_)),
      text_(std::move(other.text_)), children_(std::move(other.children_)) {
    other.reuseCursor_.Clear();
}

XMLElementPL& XMLElementPL::operator=(XMLElementPL&& other) noexcept {
    if (this == &other) return *this;
    name_ = std::move(other.name_);
    attributes_ = std::move(other.attributes_);
    text_ = std::move(other.text_);
    children_ = std::move(other.children_);
    reuseCursor_.Clear();
    other.reuseCursor_.Clear();
    return *this;
}

XMLElementPL& XMLElementPL::AddChildElement(const XMLElementPL& child) {
    return children_.emplace_back(child);
}

XMLElementPL& XMLElementPL::AddChildElement(const UStringRef<UTF8>& name,
                                            std::span<const XMLAttributePair* const> attributes) {
    if (reuseCursor_ && *reuseCursor_ != children_.end()) {
        XMLElementPL& child = **reuseCursor_;
        ++*reuseCursor_;
        child.Reset(name, attributes);
        return child;
    }
    return children_.emplace_back(name, attributes);
}

void XMLElementPL::Reset(const UStringRef<UTF8>& name,
                         std::span<const XMLAttributePair* const> attributes) {
    name_ = name;
    SetAttributes(attributes);
    text_.erase(0);
    reuseCursor_ = children_.begin();
}

XMLElementPL::ElementList& XMLElementPL::GetElementList() {
    if (reuseCursor_) children_.erase(*reuseCursor_, children_.end());
    reuseCursor_.Clear();
    return children_;
}

bool XMLElementPL::HasAttribute(const UStringRef<UTF8>& name) const {
    return FindAttribute(name) != nullptr;
}

UStringRef<UTF8> XMLElementPL::GetAttribute(const UStringRef<UTF8>& name) const {
    const XMLAttributePair* found = FindAttribute(name);
    return found ? found->second.Ref() : UStringRef<UTF8>();
}

void XMLElementPL::SetAttributes(std::span<const XMLAttributePair* const> attributes) {
    // Assigning into the slots already there keeps their storage for the next document.
    attributes_.resize(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        attributes_[i].first = attributes[i]->first.Ref();
        attributes_[i].second = attributes[i]->second.Ref();
    }
}

const XMLAttributePair* XMLElementPL::FindAttribute(const UStringRef<UTF8>& name) const {
    for (const XMLAttributePair& attribute : attributes_)
        if (CompareIgnoreCase(attribute.first, name) == 0) return &attribute;
    return nullptr;
}
