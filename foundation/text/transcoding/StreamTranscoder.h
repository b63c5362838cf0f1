// StreamTranscoder<To, From>: the text receiver that converts a stream of From text into To text
// for a target receiver. Between the Unicode encodings, and from US-ASCII and Latin-1 to UTF-8,
// it is GenericTranscoder; from text in a named character set to UTF-8 it is
// SimpleIANATranscoder<UTF8> (include SimpleIANATranscoder.h to use that one).
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/transcoding/GenericTranscoder.h"

template <class To>
class SimpleIANATranscoder;

template <class To, class From>
struct StreamTranscoderFor {
    using Type = GenericTranscoder<To, From>;
};

template <>
struct StreamTranscoderFor<UTF8, IANANamedTextEncoding> {
    using Type = SimpleIANATranscoder<UTF8>;
};

template <class To, class From>
using StreamTranscoder = typename StreamTranscoderFor<To, From>::Type;
