// InspectorTranscodeContext: the host's conversions between UTF-8 and the deployment's content
// exchange and local character sets, for the inspectors that work on the bytes of strings. Each
// conversion answers its outcome; a failed one leaves `out` as it was. LogError hands a failure
// to the host's log and counts it.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

class InspectorTranscodeContext {
public:
    virtual ~InspectorTranscodeContext() = default;

    // Whether the content exchange set needs converting (it is open and not UTF-8).
    virtual bool RequiredForZqvAndUTF8() const = 0;
    virtual CharacterSetResult ZqvToUTF8(const UStringRef<IANANamedTextEncoding>& text,
                                         AutoUString<UTF8>& out) const = 0;
    virtual CharacterSetResult UTF8ToZqv(const UStringRef<UTF8>& text,
                                         AutoUString<IANANamedTextEncoding>& out) const = 0;
    // The same for the local set.
    virtual bool RequiredForLocalAndUTF8() const = 0;
    virtual CharacterSetResult LocalToUTF8(const UStringRef<Local8Bit>& text,
                                           AutoUString<UTF8>& out) const = 0;
    virtual CharacterSetResult UTF8ToLocal(const UStringRef<UTF8>& text,
                                           AutoUString<Local8Bit>& out) const = 0;
    virtual void LogError(const CharacterSetResult& result) const = 0;
};
