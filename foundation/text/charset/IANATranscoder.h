// Whole-text conversion between UTF-8 and text in a named character set, through a CharacterSet
// opened for the set's name: Transcoder<IANANamedTextEncoding, UTF8>, Transcoder<UTF8,
// IANANamedTextEncoding> and Transcode<UTF8, IANANamedTextEncoding>.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/transcoding/Transcoder.h"

// UTF-8 into the character set the transcoder was made for.
template <>
class Transcoder<IANANamedTextEncoding, UTF8> {
public:
    explicit Transcoder(const IANANamedTextEncoding& target) : target_(target) {}

    // The text in the target set, labelled with the set's standard name. Throws the ICUResult of
    // a set that cannot be opened and the failed CharacterSetResult of a conversion.
    AutoUString<IANANamedTextEncoding>
    operator()(const UStringRef<UTF8>& text, CharacterSet::InvalidCharacterAction action) const;

private:
    IANANamedTextEncoding target_;
};

// Text in the character set its label names into UTF-8.
template <>
class Transcoder<UTF8, IANANamedTextEncoding> {
public:
    // Throws as above. Without an action, characters that cannot be converted are substituted.
    AutoUString<UTF8>
    operator()(const UStringRef<IANANamedTextEncoding>& text,
               CharacterSet::InvalidCharacterAction action = CharacterSet::Substitute) const;
};
