// The world property "analysis", the message being evaluated with the time it was last analysed,
// and its "last time". Results that use "analysis" hold until that time changes: the global
// dependency "CurrentAnalysis" fingerprints it.
#include "agent/inspectors/analysis/Analysis.h"

#include "foundation/core/time/Instant.h"
#include "relevance/engine/contexts/InspectorAnalysisContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/time/DependencyNode.h"
#include "relevance/types/time/Moment.h"

namespace {

// The context's record; false when no message is being evaluated.
bool CurrentAnalysisData(InspectorAnalysisData& data) {
    const auto* context =
        dynamic_cast<const InspectorAnalysisContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    if (context->GetCurrentAnalysisData == nullptr) throw InspectorAnalysisContextError();
    return context->GetCurrentAnalysisData(&data);
}

void FingerprintCurrentAnalysis(Fingerprinter& fingerprinter) {
    InspectorAnalysisData data;
    if (!CurrentAnalysisData(data)) data.lastAnalysed = 0;
    FingerprintBytewise(fingerprinter, data.lastAnalysed);
}

const DependencyNode& CurrentAnalysisNode() {
    static const DependencyNode node("CurrentAnalysis", &FingerprintCurrentAnalysis);
    return node;
}

analysis CurrentAnalysis_of_world() {
    InspectorAnalysisData data;
    if (!CurrentAnalysisData(data)) throw NoSuchObject();
    analysis result;
    result.lastAnalysed = data.lastAnalysed;
    return result;
}

moment LastTime_of(Of, const analysis& value) {
    if (value.lastAnalysed == 0) throw NoSuchObject();
    return AsMoment(Instant(value.lastAnalysed));
}

// The dependency is registered before the type and the properties.
const DependencyNode& dependency = CurrentAnalysisNode();
const Type<analysis, FingerprintingChoice::notFingerprinted> analysisType;
const Prop currentAnalysis("analysis", "analysiss", &CurrentAnalysis_of_world,
                           &DependsOn<CurrentAnalysisNode>);
const Prop lastTime("last time", "last times", &LastTime_of, DependsOnlyOnParameters);

} // namespace
