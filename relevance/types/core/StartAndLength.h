// StartAndLength: the index "( start, length )" of the phrases that cut a range out of a text or
// a byte string ("substring (1, 3) of ..."): the engine's tuple of two integers, read through
// its first node.
#pragma once

#include "relevance/engine/registry/TupleNode.h"

#include <cstdint>

struct StartAndLength {
    static constexpr const char* inspectorTypeName = "( integer, integer )";

    std::int64_t Start() const { return *static_cast<const std::int64_t*>(TupleItem(0, &head)); }
    std::int64_t Length() const { return *static_cast<const std::int64_t*>(TupleItem(1, &head)); }

    TupleNode head;
};
