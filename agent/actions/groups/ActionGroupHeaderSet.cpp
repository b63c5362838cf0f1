// The action group header set, its lazily computed values, and the maker that fills it.
#include "agent/actions/groups/ActionGroupHeaderSet.h"

#include "agent/sites/content/ActionRetryPeriodMaker.h"
#include "foundation/core/bytes/TokenTable.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <algorithm>

namespace {

using Set = ActionGroupHeaderSet;

enum class Kind { count, shortText, text, zqvText, percentText };

struct HeaderField {
    Kind kind;
    std::uint32_t Set::*count;
    std::string Set::*text;
};

constexpr HeaderField Count(std::uint32_t Set::*field) {
    return {Kind::count, field, nullptr};
}
constexpr HeaderField Short(std::string Set::*field) {
    return {Kind::shortText, nullptr, field};
}
constexpr HeaderField Text(std::string Set::*field) {
    return {Kind::text, nullptr, field};
}
constexpr HeaderField Zqv(std::string Set::*field) {
    return {Kind::zqvText, nullptr, field};
}
constexpr HeaderField Percent(std::string Set::*field) {
    return {Kind::percentText, nullptr, field};
}

// Sorted bytewise; the closing entry stands for an unknown header.
constexpr TokenTableAssociation<HeaderField> cHeaderFields[] = {
    {"action-activation-constraint", Text(&Set::actionActivationConstraint)},
    {"action-active-user-requirement", Short(&Set::actionActiveUserRequirement)},
    {"action-day-of-week-constraint", Short(&Set::actionDayOfWeekConstraint)},
    {"action-distribution-period", Count(&Set::actionDistributionPeriod)},
    {"action-distributor", Text(&Set::actionDistributor)},
    {"action-download-during-precachestage", Count(&Set::actionDownloadDuringPrecachestage)},
    {"action-issuer-name", Text(&Set::actionIssuerName)},
    {"action-retry-delay", Short(&Set::actionRetryDelay)},
    {"action-retry-limit", Count(&Set::actionRetryLimit)},
    {"action-start-time", Short(&Set::actionStartTime)},
    {"action-time-range", Short(&Set::actionTimeRange)},
    {"action-try-limit", Count(&Set::actionTryLimit)},
    {"action-ui-1", Short(&Set::actionUI1)},
    {"action-ui-allow-postpone-seconds", Count(&Set::actionUIAllowPostponeSeconds)},
    {"action-ui-autorun-seconds", Count(&Set::actionUIAutorunSeconds)},
    {"action-ui-confirmation-message", Text(&Set::actionUIConfirmationMessage)},
    {"action-ui-deadline-to-run", Short(&Set::actionUIDeadlineToRun)},
    {"action-ui-end-user-group", Percent(&Set::actionUIEndUserGroup)},
    {"action-ui-message-text", Text(&Set::actionUIMessageText)},
    {"action-ui-message-title", Text(&Set::actionUIMessageTitle)},
    {"action-ui-metadata", Zqv(&Set::actionUIMetaDataRaw)},
    {"action-ui-name", Text(&Set::actionUIName)},
    {"action-ui-progress-text", Text(&Set::actionUIProgressText)},
    {"action-ui-progress-title", Text(&Set::actionUIProgressTitle)},
    {"action-ui-remote-consoles", Count(&Set::actionUIRemoteConsoles)},
    {"action-ui-request-save", Count(&Set::actionUIRequestSave)},
    {"action-ui-short-description", Text(&Set::actionUIShortDescription)},
    {"action-use-utc", Count(&Set::actionUseUTC)},
    {"locking-exempt", Text(&Set::lockingExempt)},
    {"offer-announce", Count(&Set::offerAnnounce)},
    {"offer-ui-category", Text(&Set::offerUICategory)},
    {"offer-ui-html", Text(&Set::offerUIHTML)},
    {"post-action-shutdown", Short(&Set::postActionShutdown)},
    {"post-action-ui-message-text", Text(&Set::postActionUIMessageText)},
    {"post-action-ui-message-title", Text(&Set::postActionUIMessageTitle)},
    {"post-action-ui-shutdown-allow-cancel", Count(&Set::postActionUIShutdownAllowCancel)},
    {"post-action-ui-shutdown-postpone-seconds", Count(&Set::postActionUIShutdownPostponeSeconds)},
    {"trivial-action", Count(&Set::trivialAction)},
    {"x-action-component-type", Short(&Set::xActionComponentType)},
    {"x-dravin-correlation", Zqv(&Set::dravinCorrelationRaw)},
    {"x-tarnel-minimum-required-client-version", Short(&Set::minimumRequiredClientVersion)},
    {nullptr, {Kind::count, nullptr, nullptr}}};
const TokenTable<HeaderField> cHeaderTable(cHeaderFields);

constexpr char cAfterReboot[] = "after reboot";

// Converts `raw` (content-exchange text) into `utf8` once; the raw text is dropped after.
UStringRef<UTF8> ConvertedOnce(std::string& raw, std::string& utf8) {
    if (!raw.empty()) {
        const auto* begin = reinterpret_cast<const IANANamedTextEncoding::Unit*>(raw.data());
        const AutoUString<UTF8> converted =
            Transcoder<UTF8, IANANamedTextEncoding>()(UStringRef<IANANamedTextEncoding>(
                GetZQVNamedTextEncoding(), begin, begin + raw.size()));
        utf8 = UTF8ToStd(converted.Ref());
        raw.clear();
    }
    return StdToUTF8Ref(utf8);
}

} // namespace

const TimeInterval& ActionGroupHeaderSet::ActionRetryDelay() const {
    if (!retryDelayComputed_ && !actionRetryDelay.empty() && !ActionRetryDelayIsAfterReboot()) {
        retryDelayComputed_ = true;
        ActionRetryPeriodMaker maker;
        DataReceiver& receiver = maker(retryDelay_);
        receiver.Start();
        receiver.Receive(ConstData(actionRetryDelay));
        receiver.ReceiveEnd();
    }
    return retryDelay_;
}

bool ActionGroupHeaderSet::ActionRetryDelayIsAfterReboot() const {
    return actionRetryDelay == cAfterReboot;
}

UStringRef<UTF8> ActionGroupHeaderSet::ActionUIMetaData() {
    return ConvertedOnce(actionUIMetaDataRaw, actionUIMetaDataUTF8);
}

UStringRef<UTF8> ActionGroupHeaderSet::DravinCorrelation() {
    return ConvertedOnce(dravinCorrelationRaw, dravinCorrelationUTF8);
}

void ShortTextFiller::Receive(ConstData bytes) {
    const std::size_t room = ActionGroupHeaderSet::shortTextCapacity -
                             std::min(ActionGroupHeaderSet::shortTextCapacity, target_->size());
    const std::size_t kept = std::min<std::size_t>(room, bytes.Size());
    target_->append(bytes.begin(), bytes.begin() + kept);
}

void PercentDecodedFiller::ReceiveEnd() {
    *target_ = PercentDecode(ConstData(raw_));
}

void ActionGroupHeaderSetMaker::Reset() {
    *target_ = ActionGroupHeaderSet();
    retryLimitPending_ = false;
    tryLimitPending_ = false;
}

void ActionGroupHeaderSetMaker::ResolvePendingLimit() {
    if (retryLimitPending_) {
        target_->retryLimitPresent = count_.IsNumber();
        retryLimitPending_ = false;
    } else if (tryLimitPending_) {
        target_->tryLimitPresent = count_.IsNumber();
        tryLimitPending_ = false;
    }
}

DataReceiver& ActionGroupHeaderSetMaker::StartField(std::uint64_t, ConstData name) {
    ResolvePendingLimit();
    const HeaderField* field = cHeaderTable.LookFor(name);
    if (!field) return DataReceiver::Ignore();
    ActionGroupHeaderSet& set = *target_;
    switch (field->kind) {
    case Kind::count:
        if (field->count == &Set::actionRetryLimit) retryLimitPending_ = true;
        if (field->count == &Set::actionTryLimit) tryLimitPending_ = true;
        return count_(set.*(field->count));
    case Kind::shortText:
        return shortText_(set.*(field->text));
    case Kind::text:
        return text_(set.*(field->text));
    case Kind::zqvText:
        return zqvText_(set.*(field->text));
    case Kind::percentText:
        return percentText_(set.*(field->text));
    }
    return DataReceiver::Ignore();
}
