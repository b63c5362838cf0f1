// Trimming ASCII white space (tab, LF, CR, space) and line breaks (CR, LF) off texts. Only units
// below 0x80 are ever taken off, so a leading no-break space (C2 A0) stays. Every result is a view
// into the text given.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

// Without leading and trailing white space.
UStringRef<UTF8> TrimAsciiWhitespace(UStringRef<UTF8> text);
UStringRef<UTF16> TrimAsciiWhitespace(UStringRef<UTF16> text);
UStringRef<UTF32> TrimAsciiWhitespace(UStringRef<UTF32> text);

// Without leading white space.
UStringRef<UTF8> TrimLeadingAsciiWhitespace(UStringRef<UTF8> text);
// Without trailing white space; the null view for an empty text.
UStringRef<UTF8> TrimTrailingAsciiWhitespace(UStringRef<UTF8> text);

// The text from its first white-space unit, or from its first unit of 0x80 or above when that
// comes first, to its end; the empty view at its end when it has neither.
UStringRef<UTF8> TrimToLeadingAsciiWhitespace(UStringRef<UTF8> text);

// Without trailing CR and LF units; the null view for an empty text, the empty view at its start
// for a text made of line breaks only.
UStringRef<UTF8> TrimTrailingAsciiNewline(UStringRef<UTF8> text);
UStringRef<UTF16> TrimTrailingAsciiNewline(UStringRef<UTF16> text);
UStringRef<UTF32> TrimTrailingAsciiNewline(UStringRef<UTF32> text);
