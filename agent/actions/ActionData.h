// ActionData: the record of one action that the action manager and the self-service offers fill
// from the header fields of its action part and from its group headers. This first form holds
// what the offers use: where the script lies in the part, its type, and the texts copied in from
// the group headers.
#pragma once

#include "foundation/formats/mime/MIMEType.h"

#include <cstdint>
#include <memory>
#include <string>

class ActionParameterTable;

struct ActionData {
    // The offset of the script from the start of the action part.
    std::uint64_t bodyBegin = 0;
    // The offset at which the part's content ends.
    std::uint64_t bodyEnd = 0;
    // The script's content type.
    MIMEType contentType{MIMEType::unrecognisedMajor};
    // "post-action-shutdown" as stored.
    std::string postActionShutdown;
    // "action-ui-end-user-group", UTF-8.
    std::string endUserGroup;
    // "offer-announce" is 1.
    bool offerAnnounce = false;
    // The action's parameters (null: it has none); copies of the data share them.
    std::shared_ptr<ActionParameterTable> parameters;
};
