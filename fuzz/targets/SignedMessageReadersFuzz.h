// What the two readers of multipart/signed documents make of arbitrary bytes fed whole or in
// pieces, for the fuzz targets that compare the two feeds.
#pragma once

#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/LineMaker.h"
#include "fuzz/targets/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Fuzz {

// The signed part's lines as text ("|" for each break), with its start and end.
class SignedPartText : public LineReceiver {
public:
    void Start(std::uint64_t position) override { text += "<" + std::to_string(position) + ">"; }
    void Receive(ConstData bytes) override { text += Text(bytes); }
    void ReceiveLineBreak(Range<std::uint64_t>) override { text += "|"; }
    void ReceiveEnd(std::uint64_t position) override {
        text += "</" + std::to_string(position) + ">";
    }
    using LineReceiver::Receive;

    std::string text;
};

// Feeds the bytes to `receiver` as one message, whole (`piece` 0) or in pieces of `piece` bytes.
inline void FeedDocument(MessageReceiver& receiver, const std::uint8_t* data, std::size_t size,
                         std::size_t piece) {
    MessageMaker message(receiver);
    LineMaker lines(message);
    lines.Start();
    const std::size_t step = piece ? piece : std::max<std::size_t>(size, 1);
    for (std::size_t at = 0; at < size; at += step)
        lines.Receive(ConstData(data + at, data + std::min(size, at + step)));
    lines.ReceiveEnd();
}

} // namespace Fuzz
