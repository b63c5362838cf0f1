// Fetching application events through the process-table context, and the refusal inside
// content-message relevance that both event inspectors share.
#include "agent/inspectors/usage/ApplicationEventStream.h"

#include "agent/eval/questions/EvaluationRefusals.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"

bool ApplicationEventStream::Fetch(const inspector_string& name) {
    const auto* context =
        dynamic_cast<const InspectorProcessTableContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    if (context->GetAppEvent == nullptr) throw InspectorProcessTableContextError();
    if (!stream) stream.emplace();
    return context->GetAppEvent(name.Text(), *stream);
}

void RefuseDuringContentRelevance(bool contextRequired) {
    const auto* context =
        dynamic_cast<const InspectorDravinContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) {
        if (contextRequired) throw NoInspectorContext();
        return;
    }
    if (context->GetEvaluatingDravinRelevance == nullptr) throw InspectorDravinContextError();
    if (context->GetEvaluatingDravinRelevance()) throw CannotEvaluateNow();
}
