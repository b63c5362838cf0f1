// What the offer manager reads from an offer's message besides its body: the action group
// headers it announces the offer with, and the header fields of a single action's action part.
// ActionOfferHeaderReader implements it over the action group reader and the action field
// receiver; tests put their own in its place.
#pragma once

#include <cstdint>
#include <string>

struct ActionData;
class MessageFile;
class MessageLocation;

// The action group headers of an offer.
struct OfferGroupHeaders {
    // As stored: percent-coded text in the content exchange character set.
    std::string actionUIName;
    std::string offerUICategory;
    std::string offerUIHTML;
    std::string postActionUIMessageTitle;
    std::string postActionShutdown;
    std::string actionUIEndUserGroup;
    // "action-ui-remote-consoles": remote consoles when 1.
    std::uint32_t actionUIRemoteConsoles = 0;
    // "offer-announce": announce when 1.
    std::uint32_t offerAnnounce = 0;
    // "action-ui-metadata" and "x-dravin-correlation", decoded to UTF-8.
    std::string actionUIMetaData;
    std::string dravinCorrelation;
};

class OfferHeaderReader {
public:
    virtual ~OfferHeaderReader() = default;

    // The action group headers of the message at `location`, read over its byte range. Throws on
    // a malformed header or a file that cannot be read.
    virtual OfferGroupHeaders ReadGroupHeaders(const MessageLocation& location) = 0;
    // Reads the header fields of the action part at [start, end) of `file` (offsets in the file)
    // into `action`: where its script begins (from the part's start), where it ends and its
    // type. `actionContent` is the message's action-content flag. Throws as above.
    virtual void ReadActionFields(MessageFile& file, std::uint64_t start, std::uint64_t end,
                                  bool actionContent, ActionData& action) = 0;
};
