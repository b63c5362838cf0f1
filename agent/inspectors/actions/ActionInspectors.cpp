// The relevance "action": a snapshot of one action's state, copied whole from the evaluating
// program's action interface when the value is made, so that two properties of one value always
// agree. Actions are reached as the one being evaluated ("action"), the one running ("active
// action"), by content id ("action <n>") and as the relevant offers of a site. Results that use
// "action" hold until that action's run counts change.
#include "agent/eval/questions/EvaluationRefusals.h"
#include "agent/inspectors/actions/CurrentAction.h"
#include "agent/inspectors/content/Dravin.h"
#include "agent/inspectors/sites/Site.h"
#include "foundation/core/bytes/Ascii.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/actions/ActionDataOutput.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/DependencyNode.h"
#include "relevance/types/time/Moment.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

class action : public InspectorActionData {
public:
    static constexpr const char* inspectorTypeName = "action";

    action() = default;
    explicit action(const InspectorActionData& data) : InspectorActionData(data) {}
};

const InspectorActionContext& ActionContext() {
    const auto* context =
        dynamic_cast<const InspectorActionContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

void CheckForInspectorInterruption() {
    Check_For_Inspector_Interruption();
}

action CurrentAction_of_world() {
    action data;
    if (!ActionContext().GetEvaluatedActionData(data)) throw NoSuchObject();
    return data;
}

action ActiveAction_of_world() {
    action data;
    if (!ActionContext().GetCurrentActionData(data)) throw NoSuchObject();
    return data;
}

action ActionById(std::uint64_t id) {
    if (id > 0xFFFFFFFFULL) throw NoSuchObject();
    action data;
    if (!ActionContext().GetActionDataById(id, data, &CheckForInspectorInterruption))
        throw NoSuchObject();
    return data;
}

action ActionById_of_world(const integer& id) {
    if (id.Value() < 0) throw NoSuchObject();
    return ActionById(static_cast<std::uint64_t>(id.Value()));
}

inspector_string Parameter(const inspector_string& name, const InspectorActionData& data) {
    if (data.parameterLookup == nullptr) throw NoSuchObject();
    const UStringRef<UTF8> text = name.Text();
    const std::string key(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
    std::string value;
    if (!data.parameterLookup(key, value)) throw NoSuchObject();
    const auto* begin = reinterpret_cast<const std::uint8_t*>(value.data());
    return UTF8ToInspectorString(UStringRef<UTF8>(begin, begin + value.size()));
}

inspector_string ActionParameter(const inspector_string& name, Of, const action& data) {
    return Parameter(name, data);
}

inspector_string CurrentActionParameter(const inspector_string& name) {
    return Parameter(name, CurrentAction_of_world());
}

// The relevant offers of a site, in content-list order, each a full snapshot by id.
class action_iterator {
public:
    action FirstRelevantOffer(Of, const site& owner) {
        position = 0;
        return NextRelevantOffer(Of{}, owner);
    }
    action NextRelevantOffer(Of, const site& owner) {
        const InspectorDravinContext& context = DravinContext();
        if (DravinSlot(context.GetEvaluatingDravinRelevance)()) throw CannotEvaluateNow();
        InspectorDravinData record;
        record.index = position;
        if (!DravinSlot(context.GetDravinProperties)(&owner.Entry(), &record, true, true))
            throw NoSuchObject();
        position = record.index + 1;
        return ActionById(record.id);
    }

private:
    std::uint32_t position = 0;
};

// The header fields of the action's content message, all of them or those of one name.
class action_header_iterator {
public:
    dravin_header First(Of, const action& data) { return FirstNamed(Empty(), Of{}, data); }
    dravin_header Next(Of, const action& data) { return NextNamed(Empty(), Of{}, data); }

    dravin_header FirstNamed(const inspector_string& name, Of, const action& data) {
        InspectorDravinData record;
        record.relevant = data.pending;
        record.id = data.id;
        record.index = data.index;
        walk.Start(record);
        return NextNamed(name, Of{}, data);
    }
    dravin_header NextNamed(const inspector_string& name, Of, const action&) {
        return walk.Next(ConstData(name.Text().begin(), name.Text().end()));
    }

private:
    static inspector_string Empty() { return inspector_string(); }

    DravinHeaderWalk walk;
};

integer Number(std::int64_t value) {
    return integer(value);
}

moment Time(const Instant& at) {
    if (at.Microseconds() == 0) throw NoSuchObject();
    return AsMoment(at);
}

integer Id_of(Of, const action& a) {
    return Number(static_cast<std::int64_t>(a.id));
}
integer Constraint_of(Of, const action& a) {
    if (!a.constrained) throw NoSuchObject();
    return Number(a.statusCode > 200 ? 0 : a.statusCode);
}
integer SystemConstraint_of(Of, const action& a) {
    if (!a.constrained || a.statusCode <= 200) throw NoSuchObject();
    return Number(a.statusCode - 200);
}
integer DownloadFailure_of(Of, const action& a) {
    if (!a.constrained || a.statusCode < 213 || a.statusCode > 215) throw NoSuchObject();
    return Number(a.statusCode - 213);
}
integer FirstActiveCount_of(Of, const action& a) {
    return Number(a.firstActiveCount);
}
integer ActiveCount_of(Of, const action& a) {
    return Number(a.activeCount);
}
integer ActiveLineNumber_of(Of, const action& a) {
    if (a.groupLeader) throw NoSuchObject();
    return Number(a.activeLineNumber);
}
integer LastActiveLineNumber_of(Of, const action& a) {
    return Number(a.lastActiveLineNumber);
}
integer OriginDravinId_of(Of, const action& a) {
    if (a.originId == 0) throw NoSuchObject();
    return Number(static_cast<std::int64_t>(a.originId));
}
integer PersistentConstraint_of(Of, const action& a) {
    return Number(a.persistentConstraint);
}
integer ExitCode_of(Of, const action& a) {
    if (!a.exitCodeValid) throw NoSuchObject();
    return Number(a.exitCode);
}
boolean Constrained_of(Of, const action& a) {
    return boolean(a.constrained);
}
boolean Pending_of(Of, const action& a) {
    return boolean(a.pending);
}
boolean WaitingForDownload_of(Of, const action& a) {
    return boolean(a.waitingForDownload);
}
boolean Active_of(Of, const action& a) {
    return boolean(a.active);
}
boolean PendingRestart_of(Of, const action& a) {
    return boolean(a.pendingRestart);
}
boolean PendingLogin_of(Of, const action& a) {
    return boolean(a.pendingLogin);
}
boolean GroupLeader_of(Of, const action& a) {
    return boolean(a.groupLeader);
}
boolean Offer_of(Of, const action& a) {
    return boolean(a.offer);
}
boolean OfferAccepted_of(Of, const action& a) {
    return boolean(a.offerAccepted);
}
moment PendingTime_of(Of, const action& a) {
    return Time(a.dateTrue);
}
moment CompleteTime_of(Of, const action& a) {
    return Time(a.dateFalse);
}
moment ActiveStartTime_of(Of, const action& a) {
    return Time(a.activeStartTime);
}
moment LastActiveTime_of(Of, const action& a) {
    return Time(a.lastActiveTime);
}
moment LastChangeTime_of(Of, const action& a) {
    return Time(a.lastChangeTime);
}
inspector_string Status_of(Of, const action& a) {
    return AsInspectorString(ActionStatusWord(a));
}

inspector_string AsString(const action& a) {
    std::string text;
    OutputInspectorActionData(text, a);
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    return UTF8ToInspectorString(UStringRef<UTF8>(begin, begin + text.size()));
}

// The evaluated action's two run counts; 0 and 0 when there is none.
void FingerprintCurrentAction(Fingerprinter& fingerprinter) {
    action data;
    if (!ActionContext().GetEvaluatedActionData(data)) data = action();
    FingerprintBytewise(fingerprinter, data.firstActiveCount);
    FingerprintBytewise(fingerprinter, data.activeCount);
}

const DependencyNode& CurrentActionDependencyNode() {
    static const DependencyNode node("CurrentAction", &FingerprintCurrentAction);
    return node;
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;
constexpr FingerprintFunction none = UnknownDependency;

const DependencyNode& dependency = CurrentActionDependencyNode();
const Type<action, FingerprintingChoice::notFingerprinted> actionType;
const Prop parameterOfAction("parameter", "parameters", &ActionParameter, none);
const Prop parameterOfWorld("parameter", "parameters", &CurrentActionParameter, none);
const IteratedPropertyOfObject<action_iterator, action, site>
    relevantOffers("relevant offer action", "relevant offer actions",
                   &action_iterator::FirstRelevantOffer, &action_iterator::NextRelevantOffer, pure);
const IteratedPropertyOfObject<action_header_iterator, dravin_header, action>
    headers("header", "headers", &action_header_iterator::First, &action_header_iterator::Next,
            pure);
const IteratedPropertyByIndexOfObject<action_header_iterator, dravin_header, inspector_string,
                                      action>
    namedHeaders("header", "headers", &action_header_iterator::FirstNamed,
                 &action_header_iterator::NextNamed, pure);
const Prop currentAction("action", "actions", &CurrentAction_of_world,
                         &DependsOn<CurrentActionDependencyNode>);
const Prop activeAction("active action", "active actions", &ActiveAction_of_world, none);
const Prop actionById("action", "actions", &ActionById_of_world, none);
const Prop id("id", "ids", &Id_of, none);
const Prop constraint("constraint", "constraints", &Constraint_of, none);
const Prop systemConstraint("system constraint", "system constraints", &SystemConstraint_of, none);
const Prop firstActiveCount("first active count", "first active counts", &FirstActiveCount_of,
                            pure);
const Prop activeCount("active count", "active counts", &ActiveCount_of, pure);
const Prop activeLineNumber("active line number", "active line numbers", &ActiveLineNumber_of,
                            none);
const Prop lastActiveLineNumber("last active line number", "last active line numbers",
                                &LastActiveLineNumber_of, none);
const Prop originDravinId("origin dravin id", "origin dravin ids", &OriginDravinId_of, none);
const Prop constrained("constrained", "constraineds", &Constrained_of, none);
const Prop pending("pending", "pendings", &Pending_of, none);
const Prop waitingForDownload("waiting for download", "waiting for downloads",
                              &WaitingForDownload_of, none);
const Prop active("active", "actives", &Active_of, none);
const Prop pendingRestart("pending restart", "pending restarts", &PendingRestart_of, none);
const Prop pendingLogin("pending login", "pending logins", &PendingLogin_of, none);
const Prop groupLeader("group leader", "group leaders", &GroupLeader_of, none);
const Prop offer("offer", "offers", &Offer_of, none);
const Prop offerAccepted("offer accepted", "offer accepteds", &OfferAccepted_of, none);
const Prop persistentConstraint("persistent constraint", "persistent constraints",
                                &PersistentConstraint_of, none);
const Prop pendingTime("pending time", "pending times", &PendingTime_of, none);
const Prop completeTime("complete time", "complete times", &CompleteTime_of, none);
const Prop activeStartTime("active start time", "active start times", &ActiveStartTime_of, none);
const Prop lastActiveTime("last active time", "last active times", &LastActiveTime_of, none);
const Prop lastChangeTime("last change time", "last change times", &LastChangeTime_of, none);
const Prop downloadFailure("download failure", "download failures", &DownloadFailure_of, none);
const Prop exitCode("exit code", "exit codes", &ExitCode_of, none);
const Prop status("status", "statuss", &Status_of, none);
const Cast asStringCast("string", &AsString, none);

} // namespace

InspectorActionData CurrentActionData() {
    return CurrentAction_of_world();
}
