// The named-set transcoders: each call opens a CharacterSet for the set's name with the caller's
// action (malformed input always stops the conversion), converts, and closes the converter again.
#include "foundation/text/charset/IANATranscoder.h"

AutoUString<IANANamedTextEncoding> Transcoder<IANANamedTextEncoding, UTF8>::operator()(
    const UStringRef<UTF8>& text, CharacterSet::InvalidCharacterAction action) const {
    const CharacterSet set(target_.Name(), action, true);
    AutoUString<IANANamedTextEncoding> out;
    const CharacterSetResult result = set.ConvertFromUTF8(text, out);
    if (result.IsFailure()) throw result;
    return out;
}

AutoUString<UTF8> Transcoder<UTF8, IANANamedTextEncoding>::operator()(
    const UStringRef<IANANamedTextEncoding>& text,
    CharacterSet::InvalidCharacterAction action) const {
    const CharacterSet set(text.Encoding().Name(), action, true);
    AutoUString<UTF8> out;
    const CharacterSetResult result = set.ConvertToUTF8(text, out);
    if (result.IsFailure()) throw result;
    return out;
}
