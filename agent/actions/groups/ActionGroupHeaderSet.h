// ActionGroupHeaderSet: the parsed MIME headers of one action group (retry and try limits, time
// windows, user requirements, user-interface texts, offer settings), and ActionGroupHeaderSetMaker,
// the header receiver that fills it field by field as the message reader hands the fields over.
// Counts keep their previous value when a value is no number; short texts keep at most 32 bytes;
// the two content-exchange texts are converted to UTF-8 on first read; unknown headers are ignored.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/mime/IntegerMaker.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/StringReceiver.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ActionGroupHeaderSet {
public:
    // The most bytes a short text keeps.
    static constexpr std::size_t shortTextCapacity = 32;

    ActionGroupHeaderSet() = default;

    // The "action-retry-delay" interval, computed on first use: 0 when the header is absent or
    // reads "after reboot", 15 minutes when its unit is not recognised.
    const TimeInterval& ActionRetryDelay() const;
    // Whether "action-retry-delay" is exactly "after reboot" (no case folding, no trimming).
    bool ActionRetryDelayIsAfterReboot() const;
    // "action-ui-metadata" and "x-dravin-correlation" as UTF-8. The first call converts the raw
    // content-exchange text (characters that do not convert are substituted) and drops it; a
    // conversion failure throws and leaves both forms as they were.
    UStringRef<UTF8> ActionUIMetaData();
    UStringRef<UTF8> DravinCorrelation();

    // Texts are byte strings: UTF-8 for the text fields, raw bytes for the short texts.
    std::string actionActivationConstraint;
    std::uint32_t actionRetryLimit = 0;
    std::uint32_t actionTryLimit = 0;
    std::uint32_t actionUIAllowPostponeSeconds = 0;
    std::uint32_t actionUIAutorunSeconds = 0;
    std::uint32_t postActionUIShutdownAllowCancel = 0;
    std::uint32_t postActionUIShutdownPostponeSeconds = 0;
    std::uint32_t actionDistributionPeriod = 0;
    std::string actionRetryDelay;
    std::string actionStartTime;
    std::string xActionComponentType;
    std::string actionActiveUserRequirement;
    std::string actionTimeRange;
    std::string actionDayOfWeekConstraint;
    std::string actionUI1;
    std::string postActionShutdown;
    std::string actionUIMessageTitle;
    std::string actionUIMessageText;
    std::string actionUIProgressTitle;
    std::string actionUIProgressText;
    std::string postActionUIMessageTitle;
    std::string postActionUIMessageText;
    std::string minimumRequiredClientVersion;
    std::uint32_t offerAnnounce = 0;
    std::string offerUICategory;
    std::string offerUIHTML;
    std::string actionUIEndUserGroup;
    // The raw content-exchange texts until their accessor has converted them.
    std::string actionUIMetaDataRaw;
    std::string actionUIMetaDataUTF8;
    std::string dravinCorrelationRaw;
    std::string dravinCorrelationUTF8;
    std::string actionUIName;
    std::string actionDistributor;
    std::string actionIssuerName;
    std::uint32_t actionUIRemoteConsoles = 0;
    std::string actionUIShortDescription;
    std::uint32_t actionUIRequestSave = 0;
    std::string actionUIDeadlineToRun;
    std::string actionUIConfirmationMessage;
    std::uint32_t trivialAction = 0;
    std::string lockingExempt;
    std::uint32_t actionDownloadDuringPrecachestage = 0;
    std::uint32_t actionUseUTC = 0;

    bool retryLimitPresent = false;
    bool tryLimitPresent = false;

private:
    mutable TimeInterval retryDelay_;
    mutable bool retryDelayComputed_ = false;
};

// What the action group reader hands the header fields to.
class ActionGroupHeaderReceiver {
public:
    virtual ~ActionGroupHeaderReceiver() = default;
    // A message begins: forget every value read before.
    virtual void Reset() = 0;
    // The receiver of the value of the field `name` (lower case) at `position`.
    virtual DataReceiver& StartField(std::uint64_t position, ConstData name) = 0;
    // The header is complete and the body type accepted.
    virtual void ReceiveEnd() = 0;
};

// Keeps the first `capacity` bytes of a value unchanged and drops the rest.
class ShortTextFiller : public DataReceiver {
public:
    DataReceiver& operator()(std::string& target) {
        target_ = &target;
        return *this;
    }
    void Start() override { target_->clear(); }
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

private:
    std::string* target_ = nullptr;
};

// Percent-decodes a value into its target at the value's end.
class PercentDecodedFiller : public DataReceiver {
public:
    DataReceiver& operator()(std::string& target) {
        target_ = &target;
        return *this;
    }
    void Start() override { raw_.clear(); }
    void Receive(ConstData bytes) override { raw_.append(bytes.begin(), bytes.end()); }
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    std::string* target_ = nullptr;
    std::string raw_;
};

class ActionGroupHeaderSetMaker : public ActionGroupHeaderReceiver {
public:
    ActionGroupHeaderSetMaker() = default;
    ActionGroupHeaderSetMaker(const ActionGroupHeaderSetMaker&) = delete;
    ActionGroupHeaderSetMaker& operator=(const ActionGroupHeaderSetMaker&) = delete;

    // Binds the set the fields go to; returns the maker.
    ActionGroupHeaderReceiver& operator()(ActionGroupHeaderSet& target) {
        target_ = &target;
        return *this;
    }

    void Reset() override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    void ReceiveEnd() override { ResolvePendingLimit(); }

private:
    // A limit's presence is known once its value is read: at the next field or at the end.
    void ResolvePendingLimit();

    ActionGroupHeaderSet* target_ = nullptr;
    bool retryLimitPending_ = false;
    bool tryLimitPending_ = false;
    IntegerMaker count_;
    ShortTextFiller shortText_;
    StringReceiver text_;
    StringReceiver zqvText_;
    PercentDecodedFiller percentText_;
};
