// Text that the system hands over in the local code page (link texts, mount points) as UTF-8
// for inspector values, without failing: what the local code page cannot decode is kept when it
// is UTF-8, and otherwise each byte that is not ASCII becomes U+FFFD.
#pragma once

#include "foundation/text/strings/CopiedUString.h"

#include <cstddef>

CopiedUString<UTF8> LocalBytesAsUTF8(const char* bytes, std::size_t length);
