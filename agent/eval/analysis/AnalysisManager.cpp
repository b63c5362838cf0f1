// The current analysis data: read from the notation of the message the background evaluation is
// at.
#include "agent/eval/analysis/AnalysisManager.h"

#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/Notation.h"

void CopyInspectorAnalysisData(InspectorAnalysisData* out, NotationReference& notation) {
    out->lastAnalysed = notation->DateAnalyzed().Microseconds();
}

bool AnalysisManager::GetCurrentAnalysisData(InspectorAnalysisData* out) {
    auto* list = dynamic_cast<ContentAdviceList*>(&AdviceList::TheAdviceList());
    if (!list || !out) return false;
    const std::uint32_t index = list->CurrentEvaluationIndex();
    if (index >= list->Count()) return false;
    NotationReference notation((*list)[index]);
    CopyInspectorAnalysisData(out, notation);
    return true;
}
