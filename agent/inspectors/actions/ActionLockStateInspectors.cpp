// The relevance "action lock state": whether the agent's action lock holds now, until when and
// since when the lock setting holds, and who controls the lock. The controller comes from the
// host's system record when the value is made; the lock itself is the client setting
// "__LockState": "true" locks without end, "false" unlocks, any other text is the time at which
// the lock ends, compared with the server's clock as the agent believes it (the local clock when
// it knows none).
#include "agent/inspectors/deployment/DeploymentSnapshot.h"
#include "agent/settings/SettingStore.h"
#include "agent/settings/UnixSettingIterator.h"
#include "foundation/core/time/Instant.h"
#include "relevance/engine/contexts/InspectorSettingsContext.h"
#include "relevance/engine/contexts/InspectorSystemContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/actions/ActionLockValue.h"
#include "relevance/inspectors/actions/ActionVocabulary.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/time/Moment.h"

#include <cstdint>
#include <ctime>

namespace {

constexpr std::uint32_t cControllerClient = 0;
constexpr std::uint32_t cControllerConsole = 1;
constexpr std::uint32_t cControllerNobody = 2;

class action_lock_state {
public:
    static constexpr const char* inspectorTypeName = "action lock state";

    std::uint32_t controller = cControllerNobody;
};

// What the lock setting says, and since when it holds (0 when the setting carries no date).
struct LockSetting {
    ActionLockValue lock;
    std::int64_t effective = 0;
};

LockSetting ReadLockSetting() {
    const auto* context =
        dynamic_cast<const InspectorSettingsContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    WrappedSettingIterator<UnixSettingIterator> found =
        context->Settings().FindItem(U8("Client"), cActionLockSettingName);
    if (found.AtEnd()) throw NoSuchObject();
    UnixSetting& item = *found;
    if (item.Deleted()) throw NoSuchObject();
    LockSetting setting;
    setting.effective = item.Date().Microseconds();
    setting.lock = ReadActionLockValue(item.Value().Ref());
    return setting;
}

// Whether a dated lock still holds against the server's clock as the agent believes it, or the
// local clock in whole seconds when the agent knows none.
bool DatedLockHolds(std::int64_t expire) {
    const std::int64_t serverDate = DeploymentSnapshot().apparentServerDate;
    if (serverDate != 0) return expire > serverDate;
    return expire / 1000000 > static_cast<std::int64_t>(std::time(nullptr));
}

bool IsDated(const LockSetting& setting) {
    return setting.lock.kind == ActionLockValue::Kind::dated;
}

bool Holds(const LockSetting& setting) {
    if (IsDated(setting)) return DatedLockHolds(setting.lock.end.Microseconds());
    return setting.lock.kind == ActionLockValue::Kind::indefinite;
}

action_lock_state ActionLockState_of_world() {
    const auto* context =
        dynamic_cast<const InspectorSystemContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    if (context->GetInspectorSystemData == nullptr) throw InspectorSystemContextError();
    InspectorSystemData data;
    if (!context->GetInspectorSystemData(&data)) throw NoSuchObject();
    action_lock_state state;
    state.controller = data.ActionLockController;
    return state;
}

bool Controlled(const action_lock_state& state) {
    return state.controller == cControllerClient || state.controller == cControllerConsole;
}

boolean Locked_of(Of, const action_lock_state&) {
    return boolean(Holds(ReadLockSetting()));
}

moment Expire_of(Of, const action_lock_state& state) {
    if (!Controlled(state)) throw NoSuchObject();
    const LockSetting setting = ReadLockSetting();
    if (!IsDated(setting)) throw NoSuchObject();
    return AsMoment(setting.lock.end);
}

moment Effective_of(Of, const action_lock_state& state) {
    if (!Controlled(state)) throw NoSuchObject();
    return AsMoment(Instant(ReadLockSetting().effective));
}

inspector_string Controller_of(Of, const action_lock_state& state) {
    switch (state.controller) {
    case cControllerClient:
        return UTF8ToInspectorString(cActionLockClientString);
    case cControllerConsole:
        return UTF8ToInspectorString(cActionLockConsoleString);
    default:
        return UTF8ToInspectorString(cActionLockNobodyString);
    }
}

inspector_string LockString_of(Of, const action_lock_state&) {
    return UTF8ToInspectorString(Holds(ReadLockSetting()) ? U8("Yes") : U8(""));
}

// The end of a dated lock that still holds; empty otherwise.
inspector_string AsString(const action_lock_state& state) {
    if (!Controlled(state)) throw NoSuchObject();
    const LockSetting setting = ReadLockSetting();
    if (!IsDated(setting) || !Holds(setting)) return UTF8ToInspectorString(U8(""));
    return asString(AsMoment(setting.lock.end));
}

const Type<action_lock_state, FingerprintingChoice::notFingerprinted> actionLockStateType;
const Prop actionLockState("action lock state", "action lock states", &ActionLockState_of_world,
                           UnknownDependency);
const Prop locked("locked", "lockeds", &Locked_of, UnknownDependency);
const Prop expirationDate("expiration date", "expiration dates", &Expire_of, UnknownDependency);
const Prop effectiveDate("effective date", "effective dates", &Effective_of, UnknownDependency);
const Prop controller("controller", "controllers", &Controller_of, UnknownDependency);
const Prop lockString("lock string", "lock strings", &LockString_of, UnknownDependency);
const Cast asStringCast("string", &AsString, UnknownDependency);

} // namespace
