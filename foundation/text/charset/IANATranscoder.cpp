// The named-set transcoders: each call converts through the thread's CharacterSet for the set's
// name with the caller's action (malformed input always stops the conversion).
#include "foundation/text/charset/IANATranscoder.h"

#include "foundation/text/charset/CharacterSetCache.h"

AutoUString<IANANamedTextEncoding> Transcoder<IANANamedTextEncoding, UTF8>::operator()(
    const UStringRef<UTF8>& text, CharacterSet::InvalidCharacterAction action) const {
    const CharacterSet& set = CachedCharacterSet(target_.Name(), action);
    AutoUString<IANANamedTextEncoding> out;
    const CharacterSetResult result = set.ConvertFromUTF8(text, out);
    if (result.IsFailure()) throw result;
    return out;
}

AutoUString<UTF8> Transcoder<UTF8, IANANamedTextEncoding>::operator()(
    const UStringRef<IANANamedTextEncoding>& text,
    CharacterSet::InvalidCharacterAction action) const {
    const CharacterSet& set = CachedCharacterSet(text.Encoding().Name(), action);
    AutoUString<UTF8> out;
    const CharacterSetResult result = set.ConvertToUTF8(text, out);
    if (result.IsFailure()) throw result;
    return out;
}
