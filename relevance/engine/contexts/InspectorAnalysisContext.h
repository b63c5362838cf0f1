// InspectorAnalysisContext: the content message the host is evaluating at the moment, as the
// analysis inspectors see it. A record of one optional operation; an empty operation means the
// host has no such facility. InspectorAnalysisData is the record the operation fills.
#pragma once

#include <cstdint>

struct InspectorAnalysisData {
    // When the message was last analysed, in microseconds since 1970; 0 when never.
    std::int64_t lastAnalysed = 0;
};

class InspectorAnalysisContext {
public:
    virtual ~InspectorAnalysisContext() = default;

    // Fills `data` for the message being evaluated; false when none is.
    bool (*GetCurrentAnalysisData)(InspectorAnalysisData* data) = nullptr;
};
