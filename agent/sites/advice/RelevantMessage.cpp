// The on-demand evaluation of one content message: reading its header, the decisions on
// targeting, failure, expiration and applicability, and the walk up through its containers.
#include "agent/sites/advice/RelevantMessage.h"

#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/NotationCache.h"
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/LineMaker.h"
#include "relevance/engine/expressions/InspectorInterruption.h"

#include <array>

namespace {

constexpr InspectionFingerprint cNeutral = InspectionFingerprint::Opaque();

} // namespace

RelevantMessage::RelevantMessage(ContentAdviceList& list, std::uint32_t index,
                                 MessageLocation& location)
    : location(&location), adviceIndex(index) {
    result = GuardResult{location.HasFlag(MessageFlag::relevant), false, cNeutral};
    targeted = location.HasFlag(MessageFlag::beenTargeted);
    failed = location.HasFlag(MessageFlag::failed);
    expired = location.HasFlag(MessageFlag::expired);
    MessageFile& file = location.File();
    try {
        NewEvaluationContext scope(file.Owner().SiteMapEntry(), index, true);
        Read(list);
        if (!result.relevant || !list.IsLeafOrGroupLeader(location, index)) return;
        // The message counts only while every container around it is relevant.
        for (std::uint32_t at = index; list[at].ParentDistance() != 0;) {
            at -= list[at].ParentDistance();
            RelevantMessage ancestor(list, at, list[at]);
            if (!ancestor.result.relevant) {
                result = GuardResult{false, false, cNeutral};
                break;
            }
        }
    } catch (const InspectorInterruption& interruption) {
        AdviceControlServices& control = AdviceControlServices::Current();
        if (control.IsControlAction(interruption) && !control.GetStopRequest())
            ContentLog::MakeEntry("RelevantMessage: expression taking too long, file '" +
                                  ContentLog::PathText(file.Location()) + "', dravin id " +
                                  std::to_string(location.DravinID()));
        throw;
    }
}

void RelevantMessage::Read(ContentAdviceList& list) {
    MessageFile& file = location->File();
    try {
        ReadRange(list);
    } catch (const FileIOError&) {
        // A file that vanished or cannot be read is a bad content file: the list drops it.
        const MessageFileError error = MessageFileError::FromCurrentException(file);
        ContentLog::MakeEntry(error.TurningText("RelevantMessage"));
        throw error;
    }
}

void RelevantMessage::ReadRange(ContentAdviceList& list) {
    MessageFile& file = location->File();
    OpenFileUse use(file);
    RelevantMessageFieldReceiver fields(list, *this);
    MessageMaker messages(fields);
    LineMaker lines(messages);
    lines.Start(location->Start());
    std::array<std::uint8_t, 1024> block;
    const MessageLocation::Range range = location->GetRange();
    for (FileReadingLoop loop(Data(block.data(), block.size()), file.ReadingPath(), range.begin,
                              range.end);
         loop.Unfinished() && reading; ++loop)
        lines.Receive(*loop);
    lines.ReceiveEnd();
}

void RelevantMessage::AdviceStart(const GuardResult& guard, std::uint64_t messageId, MIMEType type,
                                  bool isTargeted, bool isFailed, bool isExpired, bool tryDelay,
                                  bool toCompletion, bool onError, bool isApplicable,
                                  bool becameApplicableNow, bool isSubAction, bool clearChildren) {
    result = guard;
    id = messageId;
    contentType = type;
    targeted = isTargeted;
    failed = isFailed;
    expired = isExpired;
    hasTryDelay = tryDelay;
    runToCompletion = toCompletion;
    continueOnError = onError;
    applicable = isApplicable;
    becameApplicable = becameApplicableNow;
    subAction = isSubAction;
    clearChildApplicability = clearChildren;
    reading = false;
}

void RelevantMessage::AdviceEnd(std::uint64_t) {
    reading = false;
}

DravinRelevance RelevantMessage::Relevance() const {
    DravinRelevance out;
    out.result = result;
    out.outcome = EvaluationOutcome{targeted, failed, expired, applicable, becameApplicable};
    out.subAction = subAction;
    out.clearChildApplicability = clearChildApplicability;
    out.hasTryDelay = hasTryDelay;
    out.runToCompletion = runToCompletion;
    out.continueOnError = continueOnError;
    return out;
}

DravinRelevance RelevantMessageEvaluator::Evaluate(MessageLocation& location, std::uint32_t index) {
    return RelevantMessage(list_, index, location).Relevance();
}

struct RelevantMessageFieldReceiver::Decision {
    std::uint32_t index;
    MessageLocation& entry;
    bool groupHeader;
    bool subAction;
    bool c70;
    bool targeted;
    bool customSuccess = false;
    bool failed;
    bool expired;
    bool applicabilityTested = false;
    bool failureTested = false;
    bool skip = false;
    bool applicable;
    bool becameApplicable;
    GuardResult applicability;
    InspectionFingerprint fingerprint = cNeutral;
};

RelevantMessageFieldReceiver::RelevantMessageFieldReceiver(ContentAdviceList& list,
                                                           RelevantMessage& message)
    : list_(list), message_(message) {
    BackgroundServices& services = BackgroundServices::Current();
    applicability_ = services.MakeGuard(AdviceListReceiver::context);
    target_ = services.MakeGuard(AdviceListReceiver::context);
    failure_ = services.MakeGuard(AdviceListReceiver::context);
    expiration_ = services.MakeGuard(AdviceListReceiver::context);
}

RelevantMessageFieldReceiver::~RelevantMessageFieldReceiver() = default;

void RelevantMessageFieldReceiver::Start(std::uint64_t position) {
    DigestReceiver::Start(position);
    for (ContentGuard* guard :
         {applicability_.get(), target_.get(), failure_.get(), expiration_.get()})
        guard->Reset();
    for (HeaderValueBuffer* buffer :
         {&componentType_, &classify_, &reportCriteria_, &successCriteria_, &groupErrorPolicy_,
          &minimumVersion_, &endTime_, &siteContext_})
        buffer->Clear();
    retryLimit_ = tryLimit_ = useUTC_ = offer_ = 0;
    tryDelay_ = TimeInterval();
    hasTarget_ = hasFailure_ = hasExpiration_ = hasFailureClass_ = clearChild_ = false;
    class_ = SubsequentRelevanceState::applicability;
}

DataReceiver& RelevantMessageFieldReceiver::StartField(std::uint64_t position, ConstData name) {
    if (name == ConstData("x-relevant-when")) {
        switch (class_) {
        case SubsequentRelevanceState::targeting:
            hasTarget_ = true;
            return *target_;
        case SubsequentRelevanceState::expiration:
            hasExpiration_ = true;
            return *expiration_;
        case SubsequentRelevanceState::failure:
            hasFailure_ = hasFailureClass_ = true;
            return *failure_;
        default:
            return *applicability_;
        }
    }
    if (name == ConstData("x-failed-when")) {
        hasFailure_ = true;
        return *failure_;
    }
    if (name == ConstData("content-type")) return ContentTypeField();
    if (name == ConstData("x-action-component-type")) return componentType_;
    if (name == ConstData("x-classify-subsequent-relevance")) return classify_;
    if (name == ConstData("x-report-criteria")) return reportCriteria_;
    if (name == ConstData("x-success-criteria")) return successCriteria_;
    if (name == ConstData("x-group-error-policy")) return groupErrorPolicy_;
    if (name == ConstData("action-end-time")) return endTime_;
    if (name == ConstData("x-tarnel-minimum-required-client-version")) return minimumVersion_;
    if (name == ConstData("site-context")) return siteContext_;
    if (name == ConstData("action-retry-limit")) return integer_(retryLimit_);
    if (name == ConstData("action-try-limit")) return integer_(tryLimit_);
    if (name == ConstData("action-use-utc")) return integer_(useUTC_);
    if (name == ConstData("x-offer")) return integer_(offer_);
    if (name == ConstData("action-try-delay")) return period_(tryDelay_);
    return DigestReceiver::StartField(position, name);
}

void RelevantMessageFieldReceiver::EndField(std::uint64_t) {
    if (classify_.IsEmpty()) return;
    const SubsequentRelevanceState next = DetermineSubsequentRelevanceState(classify_.Bytes());
    if (next != SubsequentRelevanceState::none) class_ = next;
    classify_.Clear();
}

// A clause that cannot be parsed or evaluated leaves the guard's result as it was (for a guard
// of this message: not relevant); an interruption of the evaluation passes on.
const GuardResult& RelevantMessageFieldReceiver::Tested(ContentGuard& guard) {
    try {
        guard.TestFingerprinted();
    } catch (const InspectorInterruption&) {
        throw;
    } catch (const DebuggableException&) {
    }
    return guard.Result();
}

const GuardResult& RelevantMessageFieldReceiver::Tested(ContentGuard& guard,
                                                        const GuardResult& earlier) {
    try {
        guard.Test(earlier);
    } catch (const InspectorInterruption&) {
        throw;
    } catch (const DebuggableException&) {
    }
    return guard.Result();
}

GuardResult RelevantMessageFieldReceiver::StoredResult() const {
    const MessageLocation& entry = *message_.location;
    return GuardResult{entry.HasFlag(MessageFlag::relevant), false, entry.Fingerprint()};
}

LineReceiver& RelevantMessageFieldReceiver::StartBody(std::uint64_t) {
    MessageLocation& entry = *message_.location;
    const bool startOrEnd =
        componentType_.Is("Group EndAction") || componentType_.Is("Group StartAction");
    const bool runToCompletion = successCriteria_.Is("RunToCompletion");
    const bool continueOnError = !groupErrorPolicy_.Is("AbortOnError");
    const bool isOrWas = reportCriteria_.Is("IsOrWasRelevant");
    const bool hasTryDelay = tryDelay_.Microseconds() != 0;
    const bool beenTargeted = entry.HasFlag(MessageFlag::beenTargeted);
    Decision d{message_.adviceIndex,
               entry,
               componentType_.Is("Group Header"),
               componentType_.Is("Group SubAction"),
               entry.HasFlag(MessageFlag::actionContent70),
               false,
               false,
               entry.HasFlag(MessageFlag::failed),
               entry.HasFlag(MessageFlag::expired),
               false,
               false,
               false,
               entry.HasFlag(MessageFlag::applicable),
               entry.HasFlag(MessageFlag::becameApplicable),
               {},
               cNeutral};
    const MIMEType type = ContentType().Type();
    NewEvaluationContext scope(siteContext_.Bytes());

    if (hasTarget_) d.targeted = Tested(*target_).relevant;
    bool targetedNow = beenTargeted;
    if (!beenTargeted && d.targeted) {
        targetedNow = true;
    } else if (d.groupHeader || d.c70) {
        targetedNow = beenTargeted || !hasTarget_;
        if (!hasTarget_) d.targeted = true;
    }

    if (targetedNow) {
        if (d.failed) {
            std::uint16_t actionFlags = 0;
            std::uint16_t lastLine = 0;
            {
                NotationReference notation(entry);
                actionFlags = notation->GetActionState().m_actionFlags;
                lastLine = notation->GetActionState().m_lastActiveLineNumber;
            }
            const bool skipFailure =
                (d.groupHeader && lastLine != 0) ||
                (d.c70 && (ActionManagerServices::Current().IsActionOfInterest(d.index) ||
                           (actionFlags & 0x2) != 0));
            if (!skipFailure) {
                if (hasFailure_) {
                    d.failed = Tested(*failure_).relevant;
                    d.failureTested = true;
                } else if (!(d.c70 && d.groupHeader)) {
                    if (successCriteria_.Is("OriginalRelevance")) {
                        d.applicability = Tested(*applicability_, StoredResult());
                        d.failed = d.applicability.relevant;
                        d.applicabilityTested = true;
                    }
                } else {
                    d.failed = list_.AnyChildFailed(d.index);
                }
                d.customSuccess =
                    !d.failed && d.c70 && successCriteria_.Is("CustomRelevance") && hasTryDelay;
            }
        }
        if (hasExpiration_)
            d.expired = !Tested(*expiration_).relevant;
        else if (d.c70 && !endTime_.IsEmpty())
            d.expired = BackgroundServices::Current().IsExpired(endTime_.Text(), useUTC_ != 0);
    }

    const auto store = [&](const GuardResult& result) {
        if (isOrWas && !result.relevant)
            targetedNow = targetedNow && entry.HasFlag(MessageFlag::beenRelevant);
        message_.AdviceStart(result, entry.DravinID(), type, targetedNow, d.failed, d.expired,
                             hasTryDelay, runToCompletion, continueOnError, d.applicable,
                             d.becameApplicable, d.subAction, clearChild_);
    };
    if (startOrEnd || d.expired || (!targetedNow && hasTarget_)) {
        d.applicable = d.becameApplicable = false;
        store(GuardResult{false, false, cNeutral});
        return IgnoreLineReceiver::Instance();
    }

    bool relevant = true;
    if (d.groupHeader || d.c70) {
        DetermineApplicability(d);
        if (d.applicable) d.fingerprint = cNeutral;
        relevant = NewRelevance(d);
    } else {
        if (hasFailureClass_) relevant = d.failureTested ? d.failed : Tested(*failure_).relevant;
        if (hasTarget_ && !d.targeted) relevant = false;
        if (relevant) {
            const GuardResult tested =
                d.applicabilityTested ? d.applicability : Tested(*applicability_, StoredResult());
            relevant = tested.relevant;
            d.fingerprint = tested.fingerprint;
        }
        d.applicable = relevant;
    }
    store(GuardResult{relevant, false, d.fingerprint});
    return IgnoreLineReceiver::Instance();
}

void RelevantMessageFieldReceiver::DetermineApplicability(Decision& d) {
    NotationReference notation(d.entry);
    const ActionState& state = notation->GetActionState();
    d.skip = d.groupHeader ? state.m_lastActiveLineNumber != 0
                           : ActionManagerServices::Current().IsActionOfInterest(d.index);
    if (d.skip) return;
    bool retriesDone = !d.subAction && state.m_activeCount > retryLimit_;
    if (offer_ != 0 && OfferManagerServices::Current().VUPV3()) retriesDone = false;
    constexpr std::uint16_t retriesDoneFlag = 0x0800;
    if (retriesDone != ((state.m_actionFlags & retriesDoneFlag) != 0)) {
        ActionState& written = notation.SetMutable()->GetActionState();
        written.m_actionFlags =
            static_cast<std::uint16_t>(retriesDone ? written.m_actionFlags | retriesDoneFlag
                                                   : written.m_actionFlags & ~retriesDoneFlag);
    }
    const bool triesExhausted = !d.subAction && tryLimit_ != 0 &&
                                state.m_firstActiveCount >= tryLimit_ &&
                                (retriesDone || state.m_activeCount == 0);
    bool ok = true;
    if (state.m_activeCount != 0 && d.customSuccess) {
        ok = false;
    } else if (hasFailureClass_) {
        if (!d.failureTested) {
            d.failureTested = true;
            d.failed = Tested(*failure_).relevant;
        }
        ok = d.failed;
    }
    if (ok) {
        if (!d.applicabilityTested) {
            d.applicabilityTested = true;
            d.applicability = Tested(*applicability_, StoredResult());
        }
        ok = d.applicability.relevant;
        if (!d.failed) d.fingerprint = d.applicability.fingerprint;
    }
    d.applicable = !triesExhausted && !d.expired && d.targeted && ok;
    if (!d.entry.HasFlag(MessageFlag::relevant) &&
        (tryLimit_ == 0 || std::uint32_t{state.m_firstActiveCount} + 1 <= tryLimit_) &&
        !d.entry.HasFlag(MessageFlag::applicable) && d.applicable)
        d.becameApplicable = true;
}

bool RelevantMessageFieldReceiver::NewRelevance(Decision& d) {
    std::uint16_t firstCount = 0;
    std::uint16_t activeCount = 0;
    Instant dateFalse;
    {
        NotationReference notation(d.entry);
        firstCount = notation->GetActionState().m_firstActiveCount;
        activeCount = notation->GetActionState().m_activeCount;
        dateFalse = notation->DateFalse();
    }
    if (d.entry.HasFlag(MessageFlag::relevant)) {
        if (activeCount == 0) return d.applicable;
        if (d.skip) return true;
        return d.applicable && d.failed;
    }
    const std::int64_t now = Instant::Now().Microseconds();
    const std::int64_t falseAt = dateFalse.Microseconds();
    const bool inDelay = !d.subAction && !d.skip && firstCount > 0 &&
                         tryDelay_.Microseconds() != 0 && falseAt != 0 &&
                         (now < falseAt || now - falseAt <= tryDelay_.Microseconds());
    if (inDelay || !d.applicable) return false;
    if (!d.groupHeader) {
        const bool relevant = d.becameApplicable;
        if (relevant && !d.subAction) d.becameApplicable = false;
        return relevant;
    }
    const bool relevant = (d.becameApplicable && list_.ChildApplicabilitySatisfied(d.index)) ||
                          list_.ChildApplicabilityBecameSatisfied(d.index);
    if (relevant) {
        if (!d.subAction) d.becameApplicable = false;
        if (d.c70) clearChild_ = true;
    } else if (d.c70) {
        list_.ClearAllChildApplicable(d.index);
    }
    return relevant;
}

void RelevantMessageFieldReceiver::ReceiveEnd(std::uint64_t position) {
    message_.AdviceEnd(position);
}
