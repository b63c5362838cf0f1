// Lenient number extraction, the text form of booleans in XML and printf-style formatting into
// UTF-8.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

class XMLWriter;
class XMLElement;

// The first run of decimal digits in the text ("12.4" gives 12); 0 when there is none or the run
// does not fit the type. A null pointer reads as the empty text.
std::uint32_t StringEatingReadNumeral(const char* text);
std::uint64_t StringEatingReadNumeral64(const char* text);
std::uint32_t UStringEatingReadNumeral(UStringRef<UTF8> text);
std::uint64_t UStringEatingReadNumeral64(UStringRef<UTF8> text);

// "true" or "false".
UStringRef<UTF8> XMLSaveBool(bool value);
// False exactly for "0" and "false" (bytes compared, so "False" is true); true otherwise, the
// empty text included.
bool XMLLoadBool(UStringRef<UTF8> text);
void XMLSave(XMLWriter& writer, bool value);
void XMLLoad(const XMLElement& element, bool& value);
void XMLSaveAttribute(XMLWriter& writer, const char* name, bool value);
// False when the attribute is missing.
void XMLLoadAttribute(const XMLElement& element, const char* name, bool& value);

// The formatting function reported an error (an argument it cannot convert).
class FormattingFailed : public DebuggableException {};

// vsnprintf into a buffer that grows from 128 bytes until the text fits, then converted from the
// local 8-bit character set to UTF-8. Throws FormattingFailed when the text cannot be formatted.
AutoUString<UTF8> MakeFormattedString(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
