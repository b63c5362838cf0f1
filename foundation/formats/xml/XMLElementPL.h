// XMLElementPL: one node of the element trees that XMLTreeParserPL builds: a name, the attributes
// in document order, the character data met while the element was the innermost open one, and
// the child elements.
//
// Trees are reused from one document to the next: Reset renames a node and puts a cursor on its
// first child, and each AddChildElement by name then takes the child under the cursor instead of
// making a new one. Children left over from a longer earlier document stay until GetElementList
// removes them, so callers reach the children only through GetElementList.
#pragma once

#include "foundation/core/containers/NullOr.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/xml/XMLHandler.h"
#include "foundation/text/strings/CopiedUString.h"

#include <list>
#include <span>
#include <vector>

class XMLElementPL {
public:
    using ElementList = std::list<XMLElementPL>;

    XMLElementPL() = default;
    XMLElementPL(const UStringRef<UTF8>& name, std::span<const XMLAttributePair> attributes);
    XMLElementPL(const UStringRef<UTF8>& name, std::span<const XMLAttributePair* const> attributes);
    // Copies are deep; a copy has no reuse cursor.
    XMLElementPL(const XMLElementPL& other);
    XMLElementPL& operator=(const XMLElementPL& other);
    XMLElementPL(XMLElementPL&& other) noexcept;
    XMLElementPL& operator=(XMLElementPL&& other) noexcept;
    ~XMLElementPL() = default;

    UStringRef<UTF8> GetName() const noexcept { return name_; }
    const std::vector<XMLAttributePair>& GetAttributes() const noexcept { return attributes_; }
    UStringRef<UTF8> GetText() const noexcept { return text_; }
    void AppendText(const UStringRef<UTF8>& text) { text_ += text; }

    // Appends a copy of `child` behind the children and returns it.
    XMLElementPL& AddChildElement(const XMLElementPL& child);
    // The child under the reuse cursor, Reset to `name` and `attributes` (the cursor moves on),
    // or, when there is none, a new child appended behind the others.
    XMLElementPL& AddChildElement(const UStringRef<UTF8>& name,
                                  std::span<const XMLAttributePair* const> attributes);
    // Replaces the name and attributes, empties the text and puts the reuse cursor on the first
    // child; the children stay.
    void Reset(const UStringRef<UTF8>& name, std::span<const XMLAttributePair* const> attributes);
    // Removes the children from the reuse cursor on, forgets the cursor, and returns the children.
    ElementList& GetElementList();

    // Attribute names are compared without regard to ASCII case.
    bool HasAttribute(const UStringRef<UTF8>& name) const;
    // The value of the first attribute of that name; empty when there is none.
    UStringRef<UTF8> GetAttribute(const UStringRef<UTF8>& name) const;

private:
    void SetAttributes(std::span<const XMLAttributePair* const> attributes);
    const XMLAttributePair* FindAttribute(const UStringRef<UTF8>& name) const;

    CopiedUString<UTF8> name_;
    std::vector<XMLAttributePair> attributes_;
    CopiedUString<UTF8> text_;
    ElementList children_;
    NullOr<ElementList::iterator> reuseCursor_;
};
