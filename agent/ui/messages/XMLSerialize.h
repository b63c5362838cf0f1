// The field lists of the user-interface messages. Every message and record type has one field
// list, XMLSerialize(archive, object), written once over the kind of archive: with an XMLWriter
// each step writes one field, with a const XMLElement (the message's element of a parsed
// document) each step reads one. So the fields one program writes and the other reads are the
// same list by construction. A list is declared for its type alone:
//
//     template <class Archive, class Self>
//     requires UIFieldListOf<Self, ProgressID>
//     void XMLSerialize(Archive& archive, Self& id) {
//         XMLSerialize(archive, "ID", id.id);
//         XMLSerialize(archive, "TryCount", id.tryCount);
//     }
//
// A step, XMLSerialize(archive, name, field), writes the element `name` holding the field's text
// (nothing for an absent NullOr, one element per item of a sequence) or reads it: every child of
// that name is decoded in turn, so the last one wins, and without one the field keeps what it
// held (a NullOr becomes absent). Other children, their order and text between them do not
// matter. A record field is an element holding the record's own field elements.
//
// The text forms: booleans "true" and "false" (only "0" and "false" read as false); integers in
// decimal, read with their width checked (NotANumeral, NumeralTooLarge); UTF-8 texts as CDATA or
// escaped character data; byte strings in the local character set (std::string) converted to
// UTF-8 and back; TimeObject and Instant in the mail-header form (Instant in the zone +0000);
// TimeInterval as an XML duration; FileLocation and FileName as their UTF-8 text.
#pragma once

#include "agent/settings/utilities/TextUtilities.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/formats/xml/XMLElement.h"
#include "foundation/formats/xml/XMLValues.h"
#include "foundation/formats/xml/XMLWriter.h"
#include "foundation/text/textops/TextComparison.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// The object of a field list: `Self` is `T` for reading, `const T` for writing.
template <class Self, class T>
concept UIFieldListOf = std::same_as<std::remove_const_t<Self>, T>;

// Value operations: the text of one value inside the element that a step opened.
void XMLSaveInteger(XMLWriter& writer, std::uint64_t value);
void XMLSaveInteger(XMLWriter& writer, std::int64_t value);
void XMLSave(XMLWriter& writer, std::uint16_t value);
void XMLSave(XMLWriter& writer, std::uint32_t value);
void XMLSave(XMLWriter& writer, std::uint64_t value);
void XMLSave(XMLWriter& writer, std::int64_t value);
void XMLLoad(const XMLElement& element, std::uint16_t& value);
void XMLLoad(const XMLElement& element, std::uint32_t& value);
void XMLLoad(const XMLElement& element, std::uint64_t& value);
void XMLLoad(const XMLElement& element, std::int64_t& value);
// Text in the local 8-bit character set; the conversions' errors pass on.
void XMLSave(XMLWriter& writer, const std::string& localText);
void XMLLoad(const XMLElement& element, std::string& localText);
// The time reader's errors pass on.
void XMLSave(XMLWriter& writer, const TimeObject& time);
void XMLLoad(const XMLElement& element, TimeObject& time);
void XMLSave(XMLWriter& writer, Instant instant);
void XMLLoad(const XMLElement& element, Instant& instant);
// XMLDurationError passes on.
void XMLSave(XMLWriter& writer, TimeInterval interval);
void XMLLoad(const XMLElement& element, TimeInterval& interval);

// A value of `T` inside an open element: a record through its field list, any other type
// through its value operation.
template <class T>
void XMLSaveValue(XMLWriter& writer, const T& value) {
    if constexpr (requires { XMLSerialize(writer, value); })
        XMLSerialize(writer, value);
    else
        XMLSave(writer, value);
}

template <class T>
void XMLLoadValue(const XMLElement& element, T& value) {
    if constexpr (requires { XMLSerialize(element, value); })
        XMLSerialize(element, value);
    else
        XMLLoad(element, value);
}

// Named steps for writing.
template <class T>
void XMLSave(XMLWriter& writer, const char* name, const T& value) {
    writer.BeginElement(name);
    XMLSaveValue(writer, value);
    writer.EndElement();
}

template <class T>
void XMLSave(XMLWriter& writer, const char* name, const NullOr<T>& value) {
    if (value) XMLSave(writer, name, *value);
}

// One element named `name` per item, in order; nothing for no items.
template <class T>
void XMLSaveContainer(XMLWriter& writer, const char* name, const std::vector<T>& items) {
    for (const T& item : items)
        XMLSave(writer, name, item);
}

template <class T>
void XMLSave(XMLWriter& writer, const char* name, const std::vector<T>& items) {
    XMLSaveContainer(writer, name, items);
}

// Named steps for reading. Names are compared byte for byte.
template <class Visit>
void ForEachChildNamed(const XMLElement& element, const char* name, Visit visit) {
    const UStringRef<UTF8> wanted = EncodingCast<UStringRef<UTF8>>(name);
    for (const XMLElement& child : element.Children())
        if (child.GetName() == wanted) visit(child);
}

template <class T>
void XMLLoad(const XMLElement& element, const char* name, T& value) {
    ForEachChildNamed(element, name, [&](const XMLElement& child) { XMLLoadValue(child, value); });
}

template <class T>
void XMLLoad(const XMLElement& element, const char* name, NullOr<T>& value) {
    value.Clear();
    ForEachChildNamed(element, name, [&](const XMLElement& child) {
        T read{};
        XMLLoadValue(child, read);
        value = std::move(read);
    });
}

// Every child of that name becomes a new item at the end, in document order.
template <class T>
void XMLLoad(const XMLElement& element, const char* name, std::vector<T>& items) {
    std::size_t count = 0;
    ForEachChildNamed(element, name, [&](const XMLElement&) { ++count; });
    items.reserve(items.size() + count);
    ForEachChildNamed(element, name, [&](const XMLElement& child) {
        T item{};
        XMLLoadValue(child, item);
        items.push_back(std::move(item));
    });
}

// The steps of a field list.
template <class T>
void XMLSerialize(XMLWriter& writer, const char* name, const T& field) {
    XMLSave(writer, name, field);
}

template <class T>
void XMLSerialize(const XMLElement& element, const char* name, T& field) {
    XMLLoad(element, name, field);
}
