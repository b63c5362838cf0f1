// ActionOfferHeaderReader: the offer manager's reader of what an offer's message says about
// itself: its action group headers, read by the action group reader and kept as stored, and the
// header fields of its single action part, read by the action field receiver.
#pragma once

#include "agent/actions/offers/OfferHeaderReader.h"

class ActionOfferHeaderReader : public OfferHeaderReader {
public:
    // Throws ActionGroupHeaderError when the message is no action group or its headers are
    // malformed; file errors pass on.
    OfferGroupHeaders ReadGroupHeaders(const MessageLocation& location) override;
    // With `actionContent` only the context fields, the type and the parameters are read, and no
    // activation relevance is evaluated.
    void ReadActionFields(MessageFile& file, std::uint64_t start, std::uint64_t end,
                          bool actionContent, ActionData& action) override;
};
