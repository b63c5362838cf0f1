// ActionFieldReceiver: the table of the header fields of an action part, how each kind of value is
// received, and the activation test and parameter conversion at the end of their fields.
#include "agent/actions/fields/ActionFieldReceiver.h"

#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/running/CurrentSite.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "foundation/core/bytes/TokenTable.h"

#include <algorithm>
#include <string_view>

namespace {

enum class Kind {
    ignored,
    raw,
    text,
    number,
    percent,
    parameter,
    activateWhen,
    contentType,
    trivial
};

struct ActionField {
    Kind kind;
    std::string ActionData::*text;
    std::uint32_t ActionData::*number;
    std::size_t capacity;
    // Stored also when only the context fields are wanted.
    bool context;
};

constexpr ActionField Raw(std::string ActionData::*field, std::size_t capacity) {
    return {Kind::raw, field, nullptr, capacity, false};
}
constexpr ActionField Text(std::string ActionData::*field) {
    return {Kind::text, field, nullptr, 0, false};
}
constexpr ActionField ContextText(std::string ActionData::*field) {
    return {Kind::text, field, nullptr, 0, true};
}
constexpr ActionField Number(std::uint32_t ActionData::*field) {
    return {Kind::number, nullptr, field, 0, false};
}
constexpr ActionField Percent(std::string ActionData::*field) {
    return {Kind::percent, field, nullptr, 0, false};
}
constexpr ActionField Special(Kind kind, bool context) {
    return {kind, nullptr, nullptr, 0, context};
}

using A = ActionData;

// Sorted bytewise; the closing entry stands for an unknown name.
constexpr TokenTableAssociation<ActionField> cActionFields[] = {
    {"action-distribution-period", Raw(&A::actionDistributionPeriod, 40)},
    {"action-distributor", Text(&A::actionDistributor)},
    {"action-issuer-name", Text(&A::actionIssuerName)},
    {"action-parameter", Special(Kind::parameter, true)},
    {"action-ui-1", Raw(&A::actionUI1, 32)},
    {"action-ui-allow-postpone-seconds", Number(&A::actionUIAllowPostponeSeconds)},
    {"action-ui-autorun-seconds", Number(&A::actionUIAutorunSeconds)},
    {"action-ui-confirmation-message", Text(&A::actionUIConfirmationMessage)},
    {"action-ui-deadline-to-run", Raw(&A::actionUIDeadlineToRun, 256)},
    {"action-ui-end-user-group", Percent(&A::endUserGroup)},
    {"action-ui-name", Text(&A::actionUIName)},
    {"action-ui-progress-text", Text(&A::actionUIProgressText)},
    {"action-ui-progress-title", Text(&A::actionUIProgressTitle)},
    {"action-ui-remote-consoles", Number(&A::actionUIRemoteConsoles)},
    {"action-ui-request-save", Number(&A::actionUIRequestSave)},
    {"action-ui-short-description", Text(&A::actionUIShortDescription)},
    {"activate-when", Special(Kind::activateWhen, false)},
    {"content-type", Special(Kind::contentType, true)},
    {"dravin-context", ContextText(&A::contentContext)},
    {"locking-exempt", Text(&A::lockingExempt)},
    {"post-action-shutdown", Raw(&A::postActionShutdown, 40)},
    {"post-action-ui-message-text", Text(&A::postActionUIMessageText)},
    {"post-action-ui-message-title", Text(&A::postActionUIMessageTitle)},
    {"post-action-ui-shutdown-allow-cancel", Number(&A::postActionUIShutdownAllowCancel)},
    {"post-action-ui-shutdown-postpone-seconds", Number(&A::postActionUIShutdownPostponeSeconds)},
    {"site-context", ContextText(&A::siteContext)},
    {"trivial-action", Special(Kind::trivial, false)},
    {nullptr, Special(Kind::ignored, false)}};
const TokenTable<ActionField> cActionFieldTable(cActionFields);

// Resets the guard receiver on every way out of a test.
class GuardReset {
public:
    explicit GuardReset(GuardReceiver& guard) : guard_(guard) {}
    ~GuardReset() { guard_.Reset(); }
    GuardReset(const GuardReset&) = delete;
    GuardReset& operator=(const GuardReset&) = delete;

private:
    GuardReceiver& guard_;
};

} // namespace

void BoundedTextFiller::Receive(ConstData bytes) {
    const std::size_t room = capacity_ - std::min(capacity_, target_->size());
    const std::size_t kept = std::min<std::size_t>(room, bytes.Size());
    target_->append(bytes.begin(), bytes.begin() + kept);
}

ActionFieldReceiver::ActionFieldReceiver(ActionData& target, bool evaluateEveryActivateWhen,
                                         bool contextFieldsOnly)
    : ActionFieldReceiver(target, evaluateEveryActivateWhen, contextFieldsOnly,
                          contextFieldsOnly ? nullptr : &TheAgentInspectorContext()) {}

ActionFieldReceiver::ActionFieldReceiver(ActionData& target, bool evaluateEveryActivateWhen,
                                         bool contextFieldsOnly, InspectorContext* context)
    : target_(target), guard_(context), evaluateEveryActivateWhen_(evaluateEveryActivateWhen),
      contextFieldsOnly_(contextFieldsOnly) {
    contentType_.Reset(MIMEType::textPlain);
}

void ActionFieldReceiver::Start(std::uint64_t) {
    guard_.Reset();
    contentType_.Reset(MIMEType::textPlain);
}

DataReceiver& ActionFieldReceiver::StartField(std::uint64_t, ConstData name) {
    activateWhenInProgress_ = false;
    parameterInProgress_ = false;
    const ActionField& field = cActionFieldTable[name];
    if (contextFieldsOnly_ && !field.context) return DataReceiver::Ignore();
    switch (field.kind) {
    case Kind::ignored:
        return DataReceiver::Ignore();
    case Kind::parameter:
        parameterInProgress_ = true;
        return text_(parameterBytes_);
    case Kind::activateWhen:
        return StartActivateWhen();
    case Kind::contentType:
        return structured_(contentType_);
    case Kind::raw:
        return raw_(target_.*(field.text), field.capacity);
    case Kind::text:
        return text_(target_.*(field.text));
    case Kind::number:
        return number_(target_.*(field.number));
    case Kind::percent:
        return percent_(text_(target_.*(field.text)));
    case Kind::trivial:
        return number_(trivialAction_);
    }
    return DataReceiver::Ignore();
}

DataReceiver& ActionFieldReceiver::StartActivateWhen() {
    if (!evaluateEveryActivateWhen_ && target_.activateWhenCount != 0)
        return DataReceiver::Ignore();
    if (target_.activated) return DataReceiver::Ignore();
    if (target_.activateWhenCount < activateWhenCountLimit) ++target_.activateWhenCount;
    activateWhenInProgress_ = true;
    activateWhen_.clear();
    return tee_(guard_, activateWhenText_(activateWhen_));
}

void ActionFieldReceiver::EndField(std::uint64_t) {
    if (activateWhenInProgress_) {
        activateWhenInProgress_ = false;
        TestActivateWhen();
    } else if (parameterInProgress_) {
        parameterInProgress_ = false;
        AddParameter();
    }
}

void ActionFieldReceiver::TestActivateWhen() {
    std::uint64_t contentId = 0;
    if (!ConstDataToUint64(ConstData(std::string_view(target_.contentContext)), contentId))
        contentId = 0;
    const OriginDravinID origin(contentId);
    const CurrentSite site(ConstData(std::string_view(target_.siteContext)));
    const GuardReset reset(guard_);
    guard_.Test();
    if (guard_.IsRelevant())
        target_.activated = true;
    else
        target_.failedActivateWhen = activateWhen_;
}

void ActionFieldReceiver::AddParameter() {
    std::string utf8;
    if (ClientZqvToUTF8(parameterBytes_, utf8, "ActionFieldReceiver::EndField"))
        target_.parameters.Add(utf8, true);
    parameterBytes_.clear();
}

LineReceiver& ActionFieldReceiver::StartBody(std::uint64_t position) {
    target_.bodyBegin = position;
    target_.bodyEnd = position;
    return IgnoreLineReceiver::Instance();
}

void ActionFieldReceiver::ReceiveEnd(std::uint64_t position) {
    target_.bodyEnd = position;
    if (!contextFieldsOnly_) target_.trivial = trivialAction_ == 1;
    target_.contentType = contentType_.Type();
}
