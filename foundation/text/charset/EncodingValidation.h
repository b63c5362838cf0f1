// Encoding validation: whether UTF-8 text is well formed, whether text converts into a named
// character set without loss, and the user-facing texts that describe a failure. Checks report
// their outcome as a CharacterSetResult instead of throwing: code 0 for text that fits, otherwise
// the failure code with the offending input.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>
#include <string>

// Well-formed UTF-8 in the Unicode Standard's sense: no stray continuation bytes, no lead bytes
// C0, C1 or F5..FF, no overlong forms, no surrogates, nothing above U+10FFFF, no truncated
// sequence. Noncharacters are accepted. On failure the code is U_INVALID_CHAR_FOUND, the context
// empty, and the invalid input holds the bytes of the first ill-formed sequence ("\xC3").
CharacterSetResult ValidateEncoding(const UStringRef<UTF8>& text);

// Whether `text` (in the set its label names) converts into the set `targetName` without loss;
// when the target is UTF-8 the converted bytes must also be well formed. A set that cannot be
// opened gives a failed result with its ICU code and the context "ucnv_open". Throws only
// ConstDataCapacityExceeded for a target name longer than 48 bytes and the transcoding failures.
CharacterSetResult ValidateEncoding(const UStringRef<IANANamedTextEncoding>& text,
                                    const std::string& targetName);
CharacterSetResult ValidateEncoding(const UStringRef<IANANamedTextEncoding>& text,
                                    const IANANamedTextEncoding& target);
// The same for UTF-8 text and for text in the local code page (labelled with the process-wide
// UTF-8 and local encodings).
CharacterSetResult ValidateEncoding(const UStringRef<UTF8>& text, const std::string& targetName);
CharacterSetResult ValidateEncoding(const UStringRef<UTF8>& text,
                                    const IANANamedTextEncoding& target);
CharacterSetResult ValidateEncoding(const UStringRef<Local8Bit>& text,
                                    const std::string& targetName);
CharacterSetResult ValidateEncoding(const UStringRef<Local8Bit>& text,
                                    const IANANamedTextEncoding& target);

// "This text is restricted to the <set> character set.", followed by " (<description>)" when
// the set has a known description.
AutoUString<UTF8> GetInvalidEncodingMessage(const std::string& setName);
AutoUString<UTF8> GetInvalidEncodingMessage(const IANANamedTextEncoding& encoding);

// The first character of `text` that the set cannot represent, as "'€' (U+20AC)"; empty when
// every character fits, when the text is not well-formed UTF-8 or when the set cannot be opened.
AutoUString<UTF8> GetInvalidEncodingCharacter(const UStringRef<UTF8>& text,
                                              const std::string& setName);
AutoUString<UTF8> GetInvalidEncodingCharacter(const UStringRef<UTF8>& text,
                                              const IANANamedTextEncoding& encoding);

// Returns when `text` fits the content exchange character set (GetZQVEncodingName); otherwise
// throws ZQVEncodingRestrictionError with `prefix` followed by " " and GetInvalidEncodingMessage
// of that set.
void ThrowIfNotZQV(const UStringRef<UTF8>& text, const UStringRef<UTF8>& prefix);
// The same check against the set `setName`.
void ThrowIfNotInCharacterSet(const UStringRef<UTF8>& text, const UStringRef<UTF8>& prefix,
                              const std::string& setName);

// The bytes of `text` as a UTF-8 view, when its label is UTF-8 or every byte is below 0x80;
// otherwise throws NamedNotIANAUTF8Encoding.
UStringRef<UTF8> MakeUTF8Ref(const UStringRef<IANANamedTextEncoding>& text);

// True when no byte in begin .. end has its top bit set (an empty range is true).
bool NamedPointersWrapUSAscii(const std::uint8_t* begin, const std::uint8_t* end);
