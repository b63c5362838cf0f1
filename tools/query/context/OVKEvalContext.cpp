// OVKEvalContext: building the context and filling its operation slots.
#include "tools/query/context/OVKEvalContext.h"

#include "tools/query/contentlist/OvkDravinList.h"
#include "tools/query/context/OvkTimingInspectorInterrupterPortHelper.h"

OVKEvalContext::OVKEvalContext()
    : OVKTimingPortHolder(OvkTimingInspectorInterrupterPortHelper::The()),
      EvalContext(&timingPort) {
    SetEvalContext(*this, true);
    InspectorDravinContext& dravins = *this;
    dravins.GetDravinProperties = &OvkGetDravinProperties;
    dravins.GetEvaluatingDravinRelevance = &OvkDravinList::ContextGetEvaluatingDravinRelevance;
}
