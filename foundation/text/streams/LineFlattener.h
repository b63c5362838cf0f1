// LineFlattener: turns lines back into a byte stream. Line text goes to a target DataReceiver
// unchanged and every line break, whatever its bytes were, becomes the chosen separator bytes:
// `space` joins lines with one blank, `nothing` removes the breaks, `crlf` normalises them.
#pragma once

#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>

class LineFlattener : public LineReceiver {
    static constexpr std::uint8_t separatorBytes_[] = {0x0D, 0x0A, 0x20};

public:
    static constexpr ConstData cr{separatorBytes_, separatorBytes_ + 1};
    static constexpr ConstData lf{separatorBytes_ + 1, separatorBytes_ + 2};
    static constexpr ConstData crlf{separatorBytes_, separatorBytes_ + 2};
    static constexpr ConstData space{separatorBytes_ + 2, separatorBytes_ + 3};
    static constexpr ConstData nothing{};

    // Binds the separator written for each line break and the target (neither is copied; both
    // must outlive the stream) and returns the flattener as the line receiver to feed.
    LineReceiver& operator()(ConstData separator, DataReceiver& target);

    // The target's Start; the position is not passed on.
    void Start(std::uint64_t position) override;
    // The target's Receive.
    void Receive(ConstData text) override;
    // The target's Receive of the separator.
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    // The target's ReceiveEnd; then the target is forgotten until the next binding.
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

private:
    DataReceiver& Target() const;

    ConstData separator_;
    DataReceiver* target_ = nullptr;
};
