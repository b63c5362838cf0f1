// SqlDravinData: one content message of the query tools' snapshot, as read from the notation the
// agent stored for it in the site database.
#pragma once

#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

struct SqlDravinData {
    // The URL of the site the message belongs to.
    CopiedUString<UTF8> siteUrl;
    bool relevant = false;
    bool offer = false;
    bool leaf = false;
    std::uint64_t contentId = 0;
};
