// MessageReceiver: what every reader of header-and-body messages (in the style of RFC 822)
// implements. MessageMaker and HeaderMaker parse the lines and call it; positions are byte
// offsets into the whole input.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>

class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;

    // A message begins at `position`.
    virtual void Start(std::uint64_t position) = 0;
    // A header field begins on the line starting at `position`. `name` is the field name in
    // lower case without the colon, valid only during the call. The returned receiver, which
    // this receiver keeps owning, gets the field's value (Start, Receive..., ReceiveEnd).
    virtual DataReceiver& StartField(std::uint64_t position, ConstData name) = 0;
    // The field started last is complete; `position` is where its last line's text ends.
    virtual void EndField(std::uint64_t position) = 0;
    // The header is over and the body begins at `position`. The returned line receiver, which
    // this receiver keeps owning, gets the body's lines; the maker calls its Start.
    virtual LineReceiver& StartBody(std::uint64_t position) = 0;
    // The message ended at `position`.
    virtual void ReceiveEnd(std::uint64_t position) = 0;
};
