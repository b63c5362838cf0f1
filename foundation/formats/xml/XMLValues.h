// Saving values into XML documents and loading them back: texts as the content or as attributes
// of elements, file locations and file names as element content. Saving goes through an
// XMLWriter, loading reads an XMLElement tree.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/xml/XMLElement.h"
#include "foundation/formats/xml/XMLWriter.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/SharedUString.h"

#include <concepts>
#include <utility>

// Writes `text` as the content of the open element: plainly when it holds none of "<", "&" and
// ">", as a CDATA section when it holds one of them but no "]]>", escaped otherwise.
void XMLSave(XMLWriter& writer, const UStringRef<UTF8>& text);
// The target becomes the element's value (empty when it has none).
void XMLLoad(const XMLElement& element, AutoUString<UTF8>& target);
void XMLLoad(const XMLElement& element, SharedUString<UTF8>& target);
void XMLLoad(const XMLElement& element, CopiedUString<UTF8>& target);

// An attribute of the element just begun. Any of the string types converts to the view.
void XMLSaveAttribute(XMLWriter& writer, const UStringRef<UTF8>& name,
                      const UStringRef<UTF8>& value);
// The target becomes the value of the attribute `name`; throws NoSuchAttribute, leaving the
// target unchanged, when the element has none.
void XMLLoadAttribute(const XMLElement& element, const UStringRef<UTF8>& name,
                      AutoUString<UTF8>& target);
void XMLLoadAttribute(const XMLElement& element, const UStringRef<UTF8>& name,
                      SharedUString<UTF8>& target);
void XMLLoadAttribute(const XMLElement& element, const UStringRef<UTF8>& name,
                      CopiedUString<UTF8>& target);

// A location as its UTF-8 path; loading makes a location of the element's value.
void XMLSave(XMLWriter& writer, const FileLocation& location);
void XMLLoad(const XMLElement& element, FileLocation& location);

// A file name (one path component) as its UTF-8 text: any type that gives its text with
// NameURef() and is made from an owned UTF-8 text, as FileName is.
template <class Name>
concept XMLStorableFileName = requires(const Name& name, AutoUString<UTF8> text) {
    { name.NameURef() } -> std::convertible_to<UStringRef<UTF8>>;
    Name(std::move(text));
};

template <XMLStorableFileName Name>
void XMLSave(XMLWriter& writer, const Name& name) {
    XMLSave(writer, UStringRef<UTF8>(name.NameURef()));
}

template <XMLStorableFileName Name>
void XMLLoad(const XMLElement& element, Name& name) {
    name = Name(MakeUString(element.GetValue()));
}
