// The deployment record of the host's inspector context.
#include "agent/inspectors/deployment/DeploymentSnapshot.h"

#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"

InspectorDeploymentData DeploymentSnapshot() {
    const auto* context =
        dynamic_cast<const InspectorDeploymentContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    InspectorDeploymentData data;
    context->GetDeploymentData(&data);
    return data;
}
