// The (name, value) pairs of a header set in its order, for comparing sets in tests.
#pragma once

#include "agent/webserver/protocol/HTTPHeaders.h"
#include "foundation/core/textview/StdTextViews.h"

#include <string>
#include <utility>
#include <vector>

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

inline HeaderPairs PairsOf(const HTTPHeaders& headers) {
    HeaderPairs pairs;
    for (auto pair = headers.begin(); !(pair == headers.end()); ++pair)
        pairs.emplace_back(UTF8ToStd(pair.Name()), UTF8ToStd(pair.Value()));
    return pairs;
}
