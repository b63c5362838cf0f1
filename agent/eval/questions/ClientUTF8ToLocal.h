// ClientUTF8ToLocal: converts UTF-8 text to the local character set of the computer's locale
// (the label set by InitializeEncoding; US-ASCII until then). A character that the local set
// cannot hold makes the conversion fail; nothing is substituted.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <string>

// Replaces `out` with the converted text and answers true; answers false, leaving `out` as it
// was, when the text cannot be converted. `context` names the caller's use of the text.
bool ClientUTF8ToLocal(UStringRef<UTF8> text, std::string& out, const char* context);
