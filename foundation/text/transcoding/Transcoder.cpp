// Whole-text conversions. A Unicode or US-ASCII text is converted by ConvertRun straight into the
// storage of the result, allocated once with room for the longest possible result; a text too
// long for that room to be counted in 32 bits goes in one stream (Start, the text, ReceiveEnd)
// through a stream transcoder into a builder. The two copying pairs feed the builder directly.
#include "foundation/text/transcoding/Transcoder.h"

#include "foundation/text/strings/UStringBody.h"
#include "foundation/text/strings/UStringBuilder.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "foundation/text/transcoding/RunConverter.h"
#include "foundation/text/transcoding/StreamTranscoder.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// Output units to reserve per input unit: at least the most that one input unit can give.
template <class To, class From>
constexpr std::size_t unitsPerInputUnit = 1;
template <>
constexpr std::size_t unitsPerInputUnit<UTF8, UTF16> = 4;
template <>
constexpr std::size_t unitsPerInputUnit<UTF8, UTF32> = 4;
template <>
constexpr std::size_t unitsPerInputUnit<UTF8, USAscii> = 4;
template <>
constexpr std::size_t unitsPerInputUnit<UTF16, UTF8> = 2;
template <>
constexpr std::size_t unitsPerInputUnit<UTF16, UTF32> = 2;

constexpr std::size_t largestCapacity = std::numeric_limits<std::uint32_t>::max();

template <class To, class From>
std::uint32_t CapacityHint(std::size_t inputUnits) {
    const std::size_t perUnit = unitsPerInputUnit<To, From>;
    return static_cast<std::uint32_t>(std::min(inputUnits, largestCapacity / perUnit) * perUnit);
}

// Whether CapacityHint gives all `inputUnits` their full share, and so has room for any result.
template <class To, class From>
bool HintHoldsAnyResult(std::size_t inputUnits) {
    return inputUnits <= largestCapacity / unitsPerInputUnit<To, From>;
}

// Converts `text` in one call of ConvertRun into storage of CapacityHint units. Each input unit is
// given as much room as the longest code of To needs, and no input unit gives more than that, so
// ConvertRun never runs out of room.
template <class To, class From>
AutoUString<To> ConvertWhole(UStringRef<From> text) {
    static_assert(unitsPerInputUnit<To, From> >= CodeWriter<To>::longest);
    const std::size_t size = text.SizeInUnits();
    UStringBody<To> body(To{}, 0, CapacityHint<To, From>(size));
    const typename From::Unit* in = text.begin();
    typename To::Unit* out = body.Get();
    // The text ends inside a code when ConvertRun stops short of its end.
    if (ConvertRun<To, From>(in, in + size, out, out + body.CapacityInUnits()) != RunEnd::converted)
        throw InvalidTextEncoding();
    body.SetEnd(out);
    return AutoUString<To>(std::move(body));
}

// Sends `text` through `receiver` as one stream. A run's length is counted in 32 bits, so a text
// of more units than that goes in several runs.
template <class E>
void SendWhole(UTextReceiver<E>& receiver, UStringRef<E> text) {
    constexpr std::size_t longestRun = std::size_t{1} << 30;
    receiver.Start(text.Encoding());
    const typename E::Unit* p = text.begin();
    for (std::size_t left = text.SizeInUnits(); left > 0;) {
        const std::size_t run = std::min(left, longestRun);
        receiver.Receive(ConstArrayOf<typename E::Unit>(p, p + run));
        p += run;
        left -= run;
    }
    receiver.ReceiveEnd();
}

template <class To>
AutoUString<To> FromLocal8Bit(UStringRef<Local8Bit> text) {
    if constexpr (std::same_as<To, UTF8>) return UnixPlatform::ToUTF8(text);
    if constexpr (std::same_as<To, UTF16>) return UnixPlatform::ToUTF16(text);
    if constexpr (std::same_as<To, UTF32>) return UnixPlatform::ToUTF32(text);
}

} // namespace

template <class To, class From>
requires WholeTextTranscoding<To, From> AutoUString<To>
Transcoder<To, From>::operator()(UStringRef<From> text) const {
    if constexpr (std::same_as<To, Local8Bit>) {
        return UnixPlatform::ToLocal8Bit(text);
    } else if constexpr (std::same_as<From, Local8Bit>) {
        return FromLocal8Bit<To>(text);
    } else {
        if constexpr (!std::same_as<To, From>) {
            if (HintHoldsAnyResult<To, From>(text.SizeInUnits()))
                return ConvertWhole<To, From>(text);
        }
        UStringBuilder<To> builder(CapacityHint<To, From>(text.SizeInUnits()));
        if constexpr (std::same_as<To, From>) {
            SendWhole(builder, text);
        } else {
            StreamTranscoder<To, From> transcoder(builder);
            SendWhole<From>(transcoder, text);
        }
        return builder.Finish();
    }
}

template class Transcoder<UTF8, UTF16>;
template class Transcoder<UTF8, UTF32>;
template class Transcoder<UTF8, USAscii>;
template class Transcoder<UTF16, UTF8>;
template class Transcoder<UTF16, UTF32>;
template class Transcoder<UTF32, UTF8>;
template class Transcoder<UTF32, UTF16>;
template class Transcoder<UTF8, UTF8>;
template class Transcoder<UTF32, UTF32>;
template class Transcoder<Local8Bit, UTF8>;
template class Transcoder<Local8Bit, UTF16>;
template class Transcoder<Local8Bit, UTF32>;
template class Transcoder<UTF8, Local8Bit>;
template class Transcoder<UTF16, Local8Bit>;
template class Transcoder<UTF32, Local8Bit>;
