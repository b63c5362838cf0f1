// UStringBuilder<E>: a text receiver that collects everything it receives into one string, which
// the owner takes out by transfer (Finish) once the stream has ended. Start empties the text and
// reserves max(64, capacity hint) units, so callers that know the final size set the hint first.
#pragma once

#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/UTextReceiver.h"

#include <cstddef>
#include <cstdint>

template <class E>
class UStringBuilder : public UTextReceiver<E> {
public:
    using Unit = typename E::Unit;
    static constexpr std::uint32_t defaultCapacityHint = 256;

    explicit UStringBuilder(std::uint32_t capacityHint = defaultCapacityHint)
        : capacityHint_(capacityHint) {}

    std::uint32_t CapacityHint() const noexcept { return capacityHint_; }
    // Takes effect at the next Start.
    void SetCapacityHint(std::uint32_t capacityHint) noexcept { capacityHint_ = capacityHint; }

    void Start(const E& tag) override {
        text_ = AutoUString<E>(UStringBody<E>(tag, 0, capacityHint_));
    }
    void Receive(ConstArrayOf<Unit> units) override {
        text_ += UStringRef<E>(units.begin(), units.end());
    }
    std::size_t SizeOfReceivedBytes(ConstArrayOf<Unit> units) override {
        return (text_.SizeInUnits() + units.Count()) * sizeof(Unit);
    }

    // The text collected so far.
    UStringRef<E> Ref() const noexcept { return text_.Ref(); }
    // The collected text, by transfer; the builder holds the empty text afterwards.
    AutoUString<E> Finish() noexcept { return std::move(text_); }

private:
    std::uint32_t capacityHint_;
    AutoUString<E> text_;
};
