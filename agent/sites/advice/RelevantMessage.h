// RelevantMessage: the relevance of one advice-list entry, evaluated now. It reads the entry's
// byte range from its content file, collects the header fields that steer evaluation, evaluates
// the message's clauses (applicability, targeting, failure, expiration) and keeps the outcome in
// the form the advice list applies (ContentAdviceList::UpdateRelevance). A relevant leaf or group
// leader inside a container that is not relevant is not relevant either.
//
// The decisions are those of the background evaluation for a single message, without
// evaluation periods, resume offsets or side-lining. RelevantMessageEvaluator is the advice
// list's on-demand evaluator built on it.
#pragma once

#include "agent/actions/ActionRetryPeriodMaker.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "agent/sites/advice/DravinRelevance.h"
#include "agent/sites/advice/EasyBackgroundReceiver.h"
#include "agent/sites/advice/HeaderValueBuffer.h"
#include "agent/sites/content/DigestReceiver.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/mime/IntegerMaker.h"
#include "foundation/formats/mime/MIMEType.h"

#include <cstdint>
#include <memory>

class ContentAdviceList;
class MessageLocation;

class RelevantMessage {
public:
    // Evaluates the message at `index` at once. MessageFileError when its file cannot be read
    // (the file errors are turned into it, so that the list drops the file); an interruption of the
    // evaluation passes on (the control manager's is logged first, unless a stop was requested).
    RelevantMessage(ContentAdviceList& list, std::uint32_t index, MessageLocation& location);

    // The outcome stored by the header reader; reading ends.
    void AdviceStart(const GuardResult& result, std::uint64_t id, MIMEType type, bool targeted,
                     bool failed, bool expired, bool hasTryDelay, bool runToCompletion,
                     bool continueOnError, bool applicable, bool becameApplicable, bool subAction,
                     bool clearChildApplicability);
    // The message ended (before its body when it has none); reading ends.
    void AdviceEnd(std::uint64_t position);

    bool Reading() const { return reading; }
    // Everything the advice list applies.
    DravinRelevance Relevance() const;

    GuardResult result;
    bool reading = true;
    bool targeted = false;
    bool failed = false;
    bool expired = false;
    bool hasTryDelay = false;
    bool runToCompletion = false;
    bool continueOnError = false;
    bool applicable = false;
    bool becameApplicable = false;
    bool subAction = false;
    bool clearChildApplicability = false;
    MessageLocation* location;
    std::uint64_t id = 0;
    MIMEType contentType{MIMEType::unrecognisedMajor};
    std::uint32_t adviceIndex;

private:
    // Reads the header; a file error becomes MessageFileError for the file.
    void Read(ContentAdviceList& list);
    void ReadRange(ContentAdviceList& list);
};

// Reads the header of one message for a RelevantMessage and decides its relevance when the body
// starts.
class RelevantMessageFieldReceiver : public DigestReceiver {
public:
    RelevantMessageFieldReceiver(ContentAdviceList& list, RelevantMessage& message);
    ~RelevantMessageFieldReceiver() override;

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    void EndField(std::uint64_t position) override;
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;

    // The values as kept (cut to their buffers' capacities).
    std::string_view SiteContext() const { return siteContext_.Text(); }
    std::string_view ActionEndTime() const { return endTime_.Text(); }

private:
    // What the decisions share while the body starts.
    struct Decision;

    void DetermineApplicability(Decision& d);
    bool NewRelevance(Decision& d);
    GuardResult StoredResult() const;
    // The guard's result, tested afresh (with its fingerprint) or against `earlier`.
    static const GuardResult& Tested(ContentGuard& guard);
    static const GuardResult& Tested(ContentGuard& guard, const GuardResult& earlier);

    ContentAdviceList& list_;
    RelevantMessage& message_;
    std::unique_ptr<ContentGuard> applicability_;
    std::unique_ptr<ContentGuard> target_;
    std::unique_ptr<ContentGuard> failure_;
    std::unique_ptr<ContentGuard> expiration_;
    SubsequentRelevanceState class_ = SubsequentRelevanceState::applicability;
    HeaderValueBuffer componentType_{32};
    HeaderValueBuffer classify_{32};
    HeaderValueBuffer reportCriteria_{32};
    HeaderValueBuffer successCriteria_{32};
    HeaderValueBuffer groupErrorPolicy_{32};
    HeaderValueBuffer minimumVersion_{32};
    HeaderValueBuffer endTime_{31};
    HeaderValueBuffer siteContext_{1024};
    IntegerMaker integer_;
    ActionRetryPeriodMaker period_;
    std::uint32_t retryLimit_ = 0;
    std::uint32_t tryLimit_ = 0;
    std::uint32_t useUTC_ = 0;
    std::uint32_t offer_ = 0;
    TimeInterval tryDelay_;
    bool hasTarget_ = false;
    bool hasFailure_ = false;
    bool hasExpiration_ = false;
    bool hasFailureClass_ = false;
    bool clearChild_ = false;
};

// The advice list's on-demand evaluator: a RelevantMessage of the entry.
class RelevantMessageEvaluator : public DravinRelevanceEvaluator {
public:
    explicit RelevantMessageEvaluator(ContentAdviceList& list) : list_(list) {}
    DravinRelevance Evaluate(MessageLocation& location, std::uint32_t index) override;

private:
    ContentAdviceList& list_;
};
