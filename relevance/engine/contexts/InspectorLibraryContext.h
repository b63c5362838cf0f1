// InspectorLibraryContext: the inspector libraries (modules) of the host. A record of optional
// operations; inspectors raise their library-context error when the one they need is empty.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

class InspectorLibraryInfo;

class InspectorLibraryContext {
public:
    virtual ~InspectorLibraryContext() = default;

    // The first library whose whole name is these bytes; null when there is none.
    const InspectorLibraryInfo* (*FindByName)(const unsigned char* name,
                                              std::uint32_t length) = nullptr;
    // Library n in the order they were added; null when n is past the last.
    const InspectorLibraryInfo* (*FindByNumber)(std::uint32_t n) = nullptr;
};

// The library context offers no operation of the kind needed.
class InspectorLibraryContextError : public DebuggableException {
public:
    InspectorLibraryContextError() = default;
    InspectorLibraryContextError(const InspectorLibraryContextError&) = default;
    ~InspectorLibraryContextError() override = default;
};
