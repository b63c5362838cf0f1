// The client value of the agent's executable, and the way to that executable through the
// evaluating program's storage interface.
#include "files/inspectors/client/Client.h"

#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"

client::client(const FileLocation& location) : application(location) {
    if (!PassesFileCheck()) throw NoSuchObject();
}

FileLocation client::GetExecutableLocation() {
    const auto* storage =
        dynamic_cast<const InspectorStorageContext*>(Get_Generic_Inspector_Context());
    if (storage == nullptr) throw NoInspectorContext();
    if (storage->GetExecutableLocation == nullptr) throw InspectorStorageContextError();
    return storage->GetExecutableLocation();
}

namespace UnixPlatform {

client client_of_world() {
    return client(client::GetExecutableLocation());
}

} // namespace UnixPlatform
