// RemoveLineBreaks: a text with every line break (CR LF, a lone CR or a lone LF) replaced by one
// space and nothing else changed. LF followed by CR is two breaks and gives two spaces.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

AutoUString<UTF8> RemoveLineBreaks(UStringRef<UTF8> text);
// These go through UTF-8: text that is not valid UTF-16 (UTF-32) raises InvalidTextEncoding.
AutoUString<UTF16> RemoveLineBreaks(UStringRef<UTF16> text);
AutoUString<UTF32> RemoveLineBreaks(UStringRef<UTF32> text);
