// Helpers shared by the transcoding tests: a text receiver that records what reaches it, views of
// unit vectors, and feeding a transcoder a text cut into runs.
#pragma once

#include "foundation/core/bytes/ArrayOf.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/UTextReceiver.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

template <class E>
using UnitsOf = std::vector<typename E::Unit>;

template <class E>
UStringRef<E> ViewOf(const UnitsOf<E>& units) {
    return UStringRef<E>(units.data(), units.data() + units.size());
}

template <class E>
ConstArrayOf<typename E::Unit> RunOf(const UnitsOf<E>& units, std::size_t from, std::size_t to) {
    return ConstArrayOf<typename E::Unit>(units.data() + from, units.data() + to);
}

template <class E>
UnitsOf<E> UnitsIn(UStringRef<E> text) {
    return UnitsOf<E>(text.begin(), text.begin() + text.SizeInUnits());
}

inline UnitsOf<UTF8> Bytes(const std::string& text) {
    return UnitsOf<UTF8>(text.begin(), text.end());
}

// Records the calls a producer makes.
template <class E>
class RecordingReceiver : public UTextReceiver<E> {
public:
    void Start(const E&) override { ++starts; }
    void Receive(ConstArrayOf<typename E::Unit> units) override {
        runs.emplace_back(units.begin(), units.end());
    }
    void ReceiveEnd() override { ++ends; }

    // Everything received, joined.
    UnitsOf<E> Joined() const {
        UnitsOf<E> all;
        for (const auto& run : runs)
            all.insert(all.end(), run.begin(), run.end());
        return all;
    }

    int starts = 0;
    int ends = 0;
    std::vector<UnitsOf<E>> runs;
};

// What a stream of runs through a transcoder delivered: all of it joined, and block by block.
// `pending` is what the transcoder held back after each run, for transcoders that tell.
template <class To>
struct StreamOutcome {
    UnitsOf<To> delivered;
    std::vector<UnitsOf<To>> blocks;
    std::vector<std::uint32_t> pending;
    bool invalid = false;
    bool ended = false;
};

// Sends `input` through a fresh transcoder of type T as the runs between `cuts` (positions in
// ascending order), with an empty run at every cut, and records the outcome.
template <class T, class To, class From>
StreamOutcome<To> Stream(const UnitsOf<From>& input, const std::vector<std::size_t>& cuts) {
    RecordingReceiver<To> target;
    T transcoder(target);
    StreamOutcome<To> outcome;
    const auto receive = [&](std::size_t from, std::size_t to) {
        transcoder.Receive(RunOf<From>(input, from, to));
        if constexpr (requires { transcoder.Pending(); })
            outcome.pending.push_back(transcoder.Pending());
    };
    try {
        transcoder.Start(From{});
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            receive(from, cut);
            receive(cut, cut);
            from = cut;
        }
        receive(from, input.size());
        transcoder.ReceiveEnd();
    } catch (const InvalidTextEncoding&) {
        outcome.invalid = true;
    }
    outcome.delivered = target.Joined();
    outcome.blocks = target.runs;
    outcome.ended = target.ends == 1;
    return outcome;
}
