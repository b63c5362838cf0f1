// The relevance "analysis": when the content message that the host is evaluating was last
// analysed, copied from the host's analysis interface.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

class analysis {
public:
    static constexpr const char* inspectorTypeName = "analysis";

    // Microseconds since 1970; 0 when never analysed.
    std::int64_t lastAnalysed = 0;
};

// The analysis interface lacks its operation.
class InspectorAnalysisContextError : public DebuggableException {};
