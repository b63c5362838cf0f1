// The text of file names and paths as the system hands them over and takes them. The file system
// stores names as bytes; they are read in the locale's code page, except that in a UTF-8 locale
// and in the 7-bit locale "C" ("POSIX"), where a service started without LANG runs, they are
// UTF-8: the 7-bit code page holds no name beyond ASCII, and reading it there would lose every
// such name, or fail on it, while its bytes are the same UTF-8 that every other locale shows.
#pragma once

#include "foundation/text/strings/AutoUString.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

#include <optional>

namespace UnixPlatform {

// Whether names are UTF-8 in the process locale (UTF-8 or 7-bit ASCII).
bool FileNamesAreUTF8();

// A name or path from the system as UTF-8 text; nothing when its bytes are not text in the
// names' encoding (in UTF-8: not well-formed).
std::optional<AutoUString<UTF8>> FileNameText(const UStringRef<Local8Bit>& name);
// The same, for names that need not be checked: UTF-8 bytes are copied as they stand, while a
// conversion through the locale's code page raises the platform's conversion errors.
AutoUString<UTF8> FileNameToUTF8(const UStringRef<Local8Bit>& name);
// A UTF-8 name or path as the bytes that the system takes (WideToMultiByteConvertError when the
// locale's code page cannot hold it).
AutoUString<Local8Bit> FileNameToLocal8Bit(const UStringRef<UTF8>& text);

} // namespace UnixPlatform
