// HeaderMaker: a LineReceiver that turns header lines into fields for a MessageReceiver. A line
// that starts with TAB or SPACE continues the field before it (the break reads as one SPACE and
// the line's leading white space is dropped); any other line is "name: value". Names are
// lower-cased and cut to 48 bytes; a line without a colon, or with nothing before it, is ignored
// together with its continuations. The value starts after the white space that follows the
// colon; trailing white space stays in it. Line breaks are never part of a value.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/LineReceiver.h"
#include "foundation/text/streams/Range.h"

#include <cstdint>

class HeaderMaker : public LineReceiver {
public:
    static constexpr std::uint32_t nameCapacity = 48;

    // The message receiver must be set before a header starts.
    HeaderMaker();
    explicit HeaderMaker(MessageReceiver& receiver);
    // Sets the message receiver; returns this maker.
    LineReceiver& operator()(MessageReceiver& receiver);

    // Begins a header afresh at `position`.
    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    // Ends the value and the field still open (at `position`, or where the last line's text
    // ended when the input ends with a line break). The message receiver's own ReceiveEnd is
    // not called.
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

private:
    using Handler = void (HeaderMaker::*)(ConstData& bytes);

    // The four states; each consumes some or all of `bytes`.
    void StartHeaderLine(ConstData& bytes);
    void HandleFieldName(ConstData& bytes);
    void EatWhiteSpace(ConstData& bytes);
    void PassText(ConstData& bytes);

    MessageReceiver& Receiver() const;
    // Ends the open field (if any) at `position`.
    void EndOpenField(std::uint64_t position);

    MessageReceiver* receiver_ = nullptr;
    ByteSet linearWhiteSpace_ = ByteSet::Of("\t ");
    Handler state_ = &HeaderMaker::StartHeaderLine;
    std::uint8_t name_[nameCapacity] = {};
    std::uint32_t nameLength_ = 0;
    DataReceiver* value_ = &DataReceiver::Ignore();
    Range<std::uint64_t> lastLineBreak_{};
    bool fieldOpen_ = false;
};
