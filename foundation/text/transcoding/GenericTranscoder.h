// GenericTranscoder<To, From>: the stream transcoder between the Unicode encodings (UTF-8, UTF-16,
// UTF-32) and from US-ASCII and Latin-1 to UTF-8. It receives text of From in runs of any size,
// converts it and passes the result on to a target receiver of To in blocks of at most 4096 bytes.
// A code split between two runs is held back until its last unit arrives.
#pragma once

#include "foundation/core/bytes/ArrayOf.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/text/strings/UTextReceiver.h"

#include <concepts>
#include <cstdint>

// The encoding pairs a GenericTranscoder converts.
template <class To, class From>
concept GenericTranscoding =
    (std::same_as<To, UTF8> && (std::same_as<From, UTF16> || std::same_as<From, UTF32> ||
                                std::same_as<From, USAscii> || std::same_as<From, Latin1>)) ||
    (std::same_as<To, UTF16> && (std::same_as<From, UTF8> || std::same_as<From, UTF32>)) ||
    (std::same_as<To, UTF32> && (std::same_as<From, UTF8> || std::same_as<From, UTF16>));

template <class To, class From>
requires GenericTranscoding<To, From>
class GenericTranscoder : public UTextReceiver<From> {
public:
    using FromUnit = typename From::Unit;
    using ToUnit = typename To::Unit;

    // The transcoder writes into `target`, which must outlive it.
    explicit GenericTranscoder(UTextReceiver<To>& target) noexcept : target_(&target) {}

    // Forgets anything held back from an earlier stream and starts the target.
    void Start(const From& tag) override;
    // Converts `units` and passes the result on. Units of a code that the run leaves incomplete
    // are held back for the next run. Malformed input raises InvalidTextEncoding; output of this
    // run that was still staged when that happened is not delivered.
    void Receive(ConstArrayOf<FromUnit> units) override;
    // Raises InvalidTextEncoding when the stream ended inside a code; otherwise ends the target.
    void ReceiveEnd() override;

    // The number of units held back from the last run (0 to 3).
    std::uint32_t Pending() const noexcept { return pending_; }

private:
    class StagingArea;

    const FromUnit* FinishHeldCode(const FromUnit* run, const FromUnit* end, StagingArea& out);
    void Hold(const FromUnit* first, const FromUnit* last);

    UTextReceiver<To>* target_;
    std::uint32_t pending_ = 0;
    FromUnit held_[3] = {};
};

extern template class GenericTranscoder<UTF8, UTF16>;
extern template class GenericTranscoder<UTF8, UTF32>;
extern template class GenericTranscoder<UTF8, USAscii>;
extern template class GenericTranscoder<UTF8, Latin1>;
extern template class GenericTranscoder<UTF16, UTF8>;
extern template class GenericTranscoder<UTF16, UTF32>;
extern template class GenericTranscoder<UTF32, UTF8>;
extern template class GenericTranscoder<UTF32, UTF16>;
