// The relevance "pending restart": whether a restart of the computer is pending, whether one of
// a given name is, and the names recorded, all through the host's pending-restart context, which
// only the agent offers.
#include "relevance/engine/contexts/PendingRestartInspectorContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/types/core/Boolean.h"

#include <cstdint>

namespace {

const PendingRestartInspectorContext& PendingRestarts() {
    const auto* context =
        dynamic_cast<const PendingRestartInspectorContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

boolean PendingRestart() {
    return boolean(PendingRestarts().IsAnyRestartPending());
}

boolean NamedPendingRestart(const inspector_string& name) {
    return boolean(PendingRestarts().IsRestartPending(name.Text()));
}

// The names in the host's order; the host's NoSuchObject past the last one ends the listing.
class pending_restart_name_iterator {
public:
    inspector_string First() {
        position = 0;
        return Next();
    }
    inspector_string Next() {
        AutoUString<UTF8> name = PendingRestarts().GetPendingRestartName(position);
        ++position;
        return InspectorStringOver(std::move(name));
    }

private:
    std::uint32_t position = 0;
};

const Prop anyPending("pending restart", "pending restarts", &PendingRestart);
const Prop namedPending("pending restart", "pending restarts", &NamedPendingRestart);
const IteratedPropertyOfWorld<pending_restart_name_iterator, inspector_string>
    names("pending restart name", "pending restart names", &pending_restart_name_iterator::First,
          &pending_restart_name_iterator::Next, DependsOnlyOnParameters);

} // namespace
