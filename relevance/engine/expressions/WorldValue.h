// world: the value of the world type, the object of every global property. It carries no data;
// one process-wide instance exists, and every world node yields a pointer to it.
#pragma once

struct world {
    static constexpr const char* inspectorTypeName = "";
};

// The process-wide world object (constructed before first use).
const world& TheWorld();
