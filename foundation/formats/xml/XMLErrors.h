// The failures of the XML reader, trees and writers: lookups of absent attributes and children,
// documents nested too deeply for the tree builders, and element or attribute names that the
// checking writer refuses.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <cstddef>

// The tree builders refuse to open an element below this many open elements. The trees are
// copied, compared and destroyed by recursion, so their depth is bounded; the documents of the
// system nest a handful of levels.
inline constexpr std::size_t maximumXMLNestingDepth = 1000;

// XMLElement::GetAttribute of a name the element does not have.
class NoSuchAttribute : public DebuggableException {};

// XMLElement::GetChildElement of a name no child has.
class NoSuchChildElement : public DebuggableException {};

// A document opens an element deeper than maximumXMLNestingDepth. A malformed document as far as
// callers are concerned, hence a FormatError.
class XMLNestingTooDeep : public FormatError {};

// A document holds more elements than its reader allows. Malformed as far as callers are
// concerned, hence a FormatError.
class XMLTooManyElements : public FormatError {};

// XMLWriterPL was asked to write an element whose name is not a valid XML name.
class InvalidXMLElementName : public ExceptionPL {
public:
    explicit InvalidXMLElementName(const UStringRef<UTF8>& elementName);
};

// XMLWriterPL was asked to write an attribute whose name is not a valid XML name.
class InvalidXMLAttributeName : public ExceptionPL {
public:
    InvalidXMLAttributeName(const UStringRef<UTF8>& elementName,
                            const UStringRef<UTF8>& attributeName);
};
