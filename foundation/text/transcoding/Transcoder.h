// Whole-text conversion between encodings: Transcoder<To, From> and Transcode<To, From>. The
// Unicode encodings and US-ASCII go through the stream transcoders into a string builder; UTF-8
// to UTF-8 and UTF-32 to UTF-32 are copies; text in the local 8-bit code page goes through the
// platform's conversions (UnixLocal8Bit.h). Latin-1 has only the stream form.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/transcoding/GenericTranscoder.h"

#include <concepts>

// The encoding pairs that have a whole-text conversion.
template <class To, class From>
concept WholeTextTranscoding =
    (GenericTranscoding<To, From> && !std::same_as<From, Latin1>) ||
    (std::same_as<To, From> && (std::same_as<To, UTF8> || std::same_as<To, UTF32>)) ||
    (std::same_as<To, Local8Bit> &&
     (std::same_as<From, UTF8> || std::same_as<From, UTF16> || std::same_as<From, UTF32>)) ||
    (std::same_as<From, Local8Bit> &&
     (std::same_as<To, UTF8> || std::same_as<To, UTF16> || std::same_as<To, UTF32>)) ||
    // Named character sets go through ICU converters: foundation/text/charset/IANATranscoder.h.
    (std::same_as<To, UTF8>&& std::same_as<From, IANANamedTextEncoding>) ||
    (std::same_as<To, IANANamedTextEncoding> && std::same_as<From, UTF8>);

// A stateless conversion of whole texts from From to To.
template <class To, class From>
requires WholeTextTranscoding<To, From>
class Transcoder {
public:
    // The converted text. Raises InvalidTextEncoding on malformed Unicode or US-ASCII text, and
    // the platform's conversion errors for text the local code page cannot carry; nothing of the
    // partial result is returned then.
    AutoUString<To> operator()(UStringRef<From> text) const;
};

template <class To, class From>
requires WholeTextTranscoding<To, From> AutoUString<To> Transcode(UStringRef<From> text) {
    return Transcoder<To, From>()(text);
}

template <class To, class From>
requires WholeTextTranscoding<To, From> AutoUString<To> Transcode(const AutoUString<From>& text) {
    return Transcoder<To, From>()(text.Ref());
}

template <class To, class From>
requires WholeTextTranscoding<To, From> AutoUString<To> Transcode(const CopiedUString<From>& text) {
    return Transcoder<To, From>()(text.Ref());
}

extern template class Transcoder<UTF8, UTF16>;
extern template class Transcoder<UTF8, UTF32>;
extern template class Transcoder<UTF8, USAscii>;
extern template class Transcoder<UTF16, UTF8>;
extern template class Transcoder<UTF16, UTF32>;
extern template class Transcoder<UTF32, UTF8>;
extern template class Transcoder<UTF32, UTF16>;
extern template class Transcoder<UTF8, UTF8>;
extern template class Transcoder<UTF32, UTF32>;
extern template class Transcoder<Local8Bit, UTF8>;
extern template class Transcoder<Local8Bit, UTF16>;
extern template class Transcoder<Local8Bit, UTF32>;
extern template class Transcoder<UTF8, Local8Bit>;
extern template class Transcoder<UTF16, Local8Bit>;
extern template class Transcoder<UTF32, Local8Bit>;
