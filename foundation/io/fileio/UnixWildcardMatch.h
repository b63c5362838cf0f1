// UnixPlatform::Match: the name patterns of the directory loops. "*" matches any run of bytes,
// none included; "?" exactly one byte (one byte of a multi-byte UTF-8 character); every other
// byte itself, case-sensitively. There are no character classes and no escapes, so a "*" in the
// pattern is always the wildcard.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"

namespace UnixPlatform {

bool Match(ConstData name, ConstData pattern);
bool Match(const UStringRef<UTF8>& name, const UStringRef<UTF8>& pattern);

} // namespace UnixPlatform
