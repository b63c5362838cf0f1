// Text that the system hands over in the local code page (link texts, mount points, login names)
// as UTF-8 for inspector values, without failing: what the local code page cannot decode is kept
// when it is UTF-8, and otherwise each byte that is not ASCII becomes U+FFFD. And the way back,
// for names the agent hands to the system.
#pragma once

#include "foundation/text/strings/CopiedUString.h"

#include <cstddef>
#include <string>
#include <string_view>

CopiedUString<UTF8> LocalBytesAsUTF8(const char* bytes, std::size_t length);

// UTF-8 text as the bytes the system takes: in the local code page, with the names' rule of the
// 7-bit locale (UTF-8 there); where the code page cannot hold the text, its UTF-8 bytes as they
// are, as LocalBytesAsUTF8 keeps the bytes it cannot decode. So a name that LocalBytesAsUTF8 read
// comes back as the bytes it was read from.
std::string UTF8AsLocalBytes(std::string_view utf8);
