// LineReceiver: the consumer of a stream cut into lines. A line reaches it as any number of
// Receive calls carrying the line's text (never CR or LF) followed by one ReceiveLineBreak
// carrying the stream positions of the break's bytes. Positions are unsigned 64-bit byte counts.
// IgnoreLineReceiver discards everything it receives.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/streams/Range.h"

#include <cstdint>

class LineReceiver {
public:
    virtual ~LineReceiver() = default;

    // A stream begins at this byte position.
    virtual void Start(std::uint64_t position) = 0;
    // The next bytes of the current line.
    virtual void Receive(ConstData text) = 0;
    // A line break occupies the stream bytes range.first .. range.second (exclusive): one byte
    // for CR or LF, two for CR LF.
    virtual void ReceiveLineBreak(Range<std::uint64_t> range) = 0;
    // The stream ends; `position` is the one behind its last byte.
    virtual void ReceiveEnd(std::uint64_t position) = 0;
    // The next piece of the current line as UTF-8 text; by default its bytes go to
    // Receive(ConstData).
    // optional: UTF-8 text is bytes too, so a receiver that reads bytes takes it as they come
    virtual void Receive(const UStringRef<UTF8>& text) {
        Receive(ConstData(text.begin(), text.end()));
    }
};

// optional: the receiver of lines that are to be dropped: a reader that needs none of them is given
// this.
class IgnoreLineReceiver final : public LineReceiver {
public:
    void Start(std::uint64_t) override {}
    void Receive(ConstData) override {}
    void Receive(const UStringRef<UTF8>&) override {}
    void ReceiveLineBreak(Range<std::uint64_t>) override {}
    void ReceiveEnd(std::uint64_t) override {}

    // The process-wide instance; usable from any thread.
    static IgnoreLineReceiver& Instance() {
        static IgnoreLineReceiver instance;
        return instance;
    }
};
