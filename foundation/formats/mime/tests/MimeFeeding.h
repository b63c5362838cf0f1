// Feeding a document to the MIME readers under test, whole or in pieces of a given size.
#pragma once

#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/LineMaker.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace MimeTesting {

// `text` through a line maker into `receiver`, whole (`pieceSize` 0) or in pieces of that size.
inline void FeedLines(LineReceiver& receiver, const std::string& text, std::size_t pieceSize = 0) {
    LineMaker lines(receiver);
    lines.Start();
    const std::size_t step = pieceSize == 0 ? std::max<std::size_t>(text.size(), 1) : pieceSize;
    for (std::size_t at = 0; at < text.size(); at += step)
        lines.Receive(ConstData(std::string_view(text).substr(at, step)));
    lines.ReceiveEnd();
}

// `text` as one message for `receiver`, fed as FeedLines does.
inline void FeedMessage(MessageReceiver& receiver, const std::string& text,
                        std::size_t pieceSize = 0) {
    MessageMaker message(receiver);
    FeedLines(message, text, pieceSize);
}

} // namespace MimeTesting
