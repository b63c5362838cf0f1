// AnalysisManager: what the agent's inspector context tells the analysis inspectors about the
// content message being evaluated at the moment.
#pragma once

#include "relevance/engine/contexts/InspectorAnalysisContext.h"

class NotationReference;

class AnalysisManager {
public:
    // Fills `out` with the time the message at the advice list's current evaluation index was
    // last analysed; false, leaving `out` alone, while no message is being evaluated.
    static bool GetCurrentAnalysisData(InspectorAnalysisData* out);
};

// Copies the notation's date analysed into `out`, as microseconds since 1970.
void CopyInspectorAnalysisData(InspectorAnalysisData* out, NotationReference& notation);
