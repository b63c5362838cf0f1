// UnixPlatform::MakePlatformString: UTF-8 text for the X widgets, which take text in the local
// 8-bit encoding.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <string>

namespace UnixPlatform {

// `text` in the local 8-bit encoding; when it cannot be converted, the translation of
// "<Invalid String>" instead.
std::string MakePlatformString(const UStringRef<UTF8>& text);

} // namespace UnixPlatform
