// UStringNorm: canonical equivalence of Unicode texts through ICU. CompareNFC and
// CompareIgnoreCaseNFC order texts so that canonically equivalent ones (precomposed "é" and "e"
// followed by a combining acute accent) compare equal; CanonicalNFC brings a text into
// Normalization Form C.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

class UStringNorm {
public:
    UStringNorm() = delete;

    // Negative, zero or positive as `a` sorts before, with or after `b` once both are normalised
    // (ICU's unorm_compare). UTF-8 texts are transcoded to UTF-16 first; malformed text raises
    // InvalidTextEncoding. An ICU failure throws ICUResult (no context).
    static int CompareNFC(const UStringRef<UTF16>& a, const UStringRef<UTF16>& b);
    static int CompareNFC(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b);
    // The same with full Unicode case folding.
    static int CompareIgnoreCaseNFC(const UStringRef<UTF16>& a, const UStringRef<UTF16>& b);
    static int CompareIgnoreCaseNFC(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b);

    // The text in Normalization Form C; a text already in NFC comes back as the same units. An
    // ICU failure throws ICUResult; transcoding failures pass through.
    static AutoUString<UTF16> CanonicalNFC(const UStringRef<UTF16>& text);
    static AutoUString<UTF8> CanonicalNFC(const UStringRef<UTF8>& text);
    // Text in the process locale's code page, normalised and returned as UTF-8.
    static AutoUString<UTF8> Local8BitCanonicalNFC(const UStringRef<Local8Bit>& text);
};
