// Releasing an arena to the position saved by a leveler.
#include "relevance/engine/arena/StackLeveler.h"

StackLeveler::~StackLeveler() {
    try {
        arena.ReleaseTo(mark);
    } catch (...) {
        // Someone released below the mark already; everything above it is gone anyway.
    }
}
