// SimpleIANATranscoder<UTF8>: the stream transcoder from text in a character set named by its IANA
// name to UTF-8 (StreamTranscoder<UTF8, IANANamedTextEncoding>). It knows three sets: UTF-8, whose
// bytes pass to the target unchanged, ISO-8859-1 and US-ASCII, which go through the Latin-1 and
// US-ASCII transcoders. Start binds the one the stream's name asks for.
#pragma once

#include "foundation/core/bytes/ArrayOf.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/strings/UTextReceiver.h"
#include "foundation/text/transcoding/GenericTranscoder.h"
#include "foundation/text/transcoding/StreamTranscoder.h"

#include <cstdint>

// The named character set is none of those SimpleIANATranscoder knows.
class EncodingUnknownToSimpleIANATranscoder : public DebuggableException {};

template <>
class SimpleIANATranscoder<UTF8> : public UTextReceiver<IANANamedTextEncoding> {
public:
    // The transcoder writes into `target`, which must outlive it.
    explicit SimpleIANATranscoder(UTextReceiver<UTF8>& target) noexcept;
    // The inner transcoders point at this object's target.
    SimpleIANATranscoder(const SimpleIANATranscoder&) = delete;
    SimpleIANATranscoder& operator=(const SimpleIANATranscoder&) = delete;

    // Compares `tag` with "utf-8", "iso-8859-1" and "us-ascii" in this order, binds the converter
    // of the first equal name and starts it. Any other name raises
    // EncodingUnknownToSimpleIANATranscoder and leaves nothing bound.
    void Start(const IANANamedTextEncoding& tag) override;
    // Both pass on to the bound converter. Without one (no Start, or a Start that failed) they
    // raise EncodingUnknownToSimpleIANATranscoder.
    void Receive(ConstArrayOf<std::uint8_t> units) override;
    void ReceiveEnd() override;

private:
    enum class Bound { nothing, utf8, latin1, usAscii };

    template <class Action>
    void WithBound(Action action);

    UTextReceiver<UTF8>* target_;
    GenericTranscoder<UTF8, Latin1> latin1_;
    GenericTranscoder<UTF8, USAscii> usAscii_;
    Bound bound_ = Bound::nothing;
};
