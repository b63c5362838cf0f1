// XMLElement: a node of the element trees that SimpleXML::ParseXMLToTree builds and XMLWriter
// writes: a name, the attributes as a map ordered by name (one value per name), the character
// data of the element as one text, and the child elements in order, held by value.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/SharedUString.h"
#include "foundation/text/strings/UTF8StringBuilder.h"

#include <map>
#include <vector>

// Orders texts by their bytes, a proper prefix first. Transparent, so a map keyed by strings is
// searched with a view.
struct XMLNameOrder {
    using is_transparent = void;
    bool operator()(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) const;
};

using XMLAttributeMap = std::map<SharedUString<UTF8>, SharedUString<UTF8>, XMLNameOrder>;

class XMLElement {
public:
    XMLElement() = default;
    explicit XMLElement(const UStringRef<UTF8>& name, const XMLAttributeMap& attributes = {});
    // `name` is NUL-terminated text in the local 8-bit code page, converted to UTF-8; the
    // conversion's error passes on.
    explicit XMLElement(const char* name, const XMLAttributeMap& attributes = {});

    UStringRef<UTF8> GetName() const noexcept { return name_; }
    void SetName(const UStringRef<UTF8>& name) { name_ = name; }

    const XMLAttributeMap& GetAttributes() const noexcept { return attributes_; }
    // Inserts the attribute or replaces its value.
    void SetAttribute(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value);
    // Exact, case-sensitive lookups. A NUL-terminated name is taken as UTF-8.
    bool HasAttribute(const UStringRef<UTF8>& name) const;
    bool HasAttribute(const char* name) const;
    // Throws NoSuchAttribute when the element has no attribute of that name.
    const SharedUString<UTF8>& GetAttribute(const UStringRef<UTF8>& name) const;
    const SharedUString<UTF8>& GetAttribute(const char* name) const;

    // The character data, white space included; empty when there is none.
    void AppendCharacters(const UStringRef<UTF8>& text) { value_ += text; }
    UStringRef<UTF8> GetValue() const noexcept { return value_; }

    // Appends a copy of `child` and returns it; references to earlier children may move.
    XMLElement& AddChildElement(const XMLElement& child);
    bool HasChildren() const noexcept { return !children_.empty(); }
    bool HasChildElement(const UStringRef<UTF8>& name) const;
    // The first child of that name (exact); throws NoSuchChildElement when there is none.
    const XMLElement& GetChildElement(const UStringRef<UTF8>& name) const;
    XMLElement& GetChildElement(const UStringRef<UTF8>& name);
    const std::vector<XMLElement>& Children() const noexcept { return children_; }

private:
    const XMLElement* FindChild(const UStringRef<UTF8>& name) const;

    SharedUString<UTF8> name_;
    XMLAttributeMap attributes_;
    UTF8StringBuilder value_;
    std::vector<XMLElement> children_;
};

// Whether two trees have the same names, attributes, values and children, in the same order.
bool operator==(const XMLElement& a, const XMLElement& b);
