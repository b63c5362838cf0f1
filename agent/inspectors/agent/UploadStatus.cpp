// The relevance "upload progress" of the client: the current progress text of the agent's
// upload worker, through the host's status context; no value while the host has no uploader.
#include "files/inspectors/client/Client.h"
#include "relevance/engine/contexts/InspectorStatusContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"

#include <utility>

namespace {

inspector_string UploadstatusString(Of, const client&) {
    const auto* context =
        dynamic_cast<const InspectorStatusContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    AutoUString<UTF8> status;
    if (!context->GetUploadStatusString(status)) throw NoSuchObject();
    return InspectorStringOver(std::move(status));
}

const Prop uploadProgress("upload progress", "upload progresses", &UploadstatusString);

} // namespace
