// Conversions between text in the process locale's own code page (Local8Bit: file paths, command
// lines, environment values, system messages) and the Unicode encodings. A locale whose code set
// is UTF-8 takes the fast paths (copies and the foundation transcoders); any other goes through
// the C library's multibyte and wide-character conversions. The locale is asked afresh on every
// call and never changed here.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

namespace UnixPlatform {

// The locale cannot decode the bytes.
class MultiByteToWideConvertError : public DebuggableException {};
// A character has no representation in the locale's code page.
class WideToMultiByteConvertError : public DebuggableException {};

// The locale's code-set name as the C library reports it (CODESET). Throws
// ConstDataCapacityExceeded for a name longer than 48 bytes.
IANANamedTextEncoding IANAEncodingName(Local8Bit);
// Whether `name` is "UTF-8" or "UTF8", by IANANamedTextEncoding equality.
bool NamesUTF8(const IANANamedTextEncoding& name);
// Whether the locale's code set is UTF-8.
bool Local8BitIsUTF8();

// Local text to wide characters and back, through the C library (mbsrtowcs, wcsrtombs), whatever
// the code set. A NUL unit converts to a NUL unit: the text is converted piece by piece between
// its NULs. Throw MultiByteToWideConvertError and WideToMultiByteConvertError.
AutoUString<UTF32> ToNativeUnicode(const UStringRef<Local8Bit>& text);
AutoUString<Local8Bit> FromNativeUnicode(const UStringRef<UTF32>& text);

// Local text to the Unicode encodings. In a UTF-8 locale ToUTF8 copies the bytes unchecked, while
// ToUTF16 and ToUTF32 raise InvalidTextEncoding on malformed UTF-8. In any other locale the text
// goes through ToNativeUnicode.
AutoUString<UTF8> ToUTF8(const UStringRef<Local8Bit>& text);
AutoUString<UTF16> ToUTF16(const UStringRef<Local8Bit>& text);
AutoUString<UTF32> ToUTF32(const UStringRef<Local8Bit>& text);

// Unicode text to the local code page. In a UTF-8 locale UTF-8 text is copied unchecked and
// UTF-16 and UTF-32 text is transcoded to UTF-8 (InvalidTextEncoding when malformed). In any other
// locale the text is transcoded to UTF-32 and goes through FromNativeUnicode.
AutoUString<Local8Bit> ToLocal8Bit(const UStringRef<UTF8>& text);
AutoUString<Local8Bit> ToLocal8Bit(const UStringRef<UTF16>& text);
AutoUString<Local8Bit> ToLocal8Bit(const UStringRef<UTF32>& text);

} // namespace UnixPlatform
