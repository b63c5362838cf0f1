// EasyBackgroundReceiver: the reader that the background evaluation runs over each content file,
// pass after pass. For every message it collects the headers that steer evaluation, decides
// whether the message is due under its evaluation period, evaluates its relevance clauses
// (applicability, targeting, failure, expiration) through guards and hands the results to the
// advice list. It also records whether the file may be side-lined (set aside while nothing it
// depends on changes) and ends a file early when a container that encloses the rest of the file
// is not relevant (SkipMessageFile). Messages up to the resume offset of a resumed file are passed
// over without evaluation.
//
// The scheduling times are process-wide: one background evaluation runs at a time.
#pragma once

#include "agent/actions/ActionRetryPeriodMaker.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "agent/sites/advice/ResumeState.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/mime/IntegerMaker.h"
#include "foundation/text/streams/StringReceiver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MessageLocation;

// Ends the reading of the current content file early; not a failure.
class SkipMessageFile {};

// The class of the relevance clauses that follow an "x-classify-subsequent-relevance" header.
enum class SubsequentRelevanceState : std::uint32_t {
    none = 0,
    applicability = 1,
    targeting = 2,
    expiration = 3,
    failure = 4,
};

// "Applicability", "Targeting", "Expiration" or "Failure" (exactly); none for anything else.
SubsequentRelevanceState DetermineSubsequentRelevanceState(ConstData text);

class EasyBackgroundReceiver : public AdviceListReceiver {
public:
    static constexpr TimeInterval defaultTimeInterval = TimeInterval::Second();
    static constexpr TimeInterval minimumTimeInterval = TimeInterval::Second();

    EasyBackgroundReceiver(ContentAdviceList& list, ResumeState& resume);
    ~EasyBackgroundReceiver() override;

    void Start(std::uint64_t position) override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    void EndField(std::uint64_t position) override;
    LineReceiver& StartBody(std::uint64_t position) override;
    void ReceiveEnd(std::uint64_t position) override;
    void StartFile(MessageFile& file) override;
    void ClearCaches(bool all) override;
    bool GetEligible() const override { return m_eligible; }
    void PrepareForOptimizations() override;

    // The file's evaluation period and quiet period after this pass: the shortest evaluation
    // period of a message evaluated under its period, or the default period when there was none.
    TimeInterval GetNextEvaluationTimeInterval0() const;
    TimeInterval GetNextEvaluationTimeInterval1() const { return GetNextEvaluationTimeInterval0(); }

    // The fingerprints recorded for side-lining the current file.
    const SideLinedState& SideLined() const { return m_sideLinedState; }

    // ---- Scheduling (times on the background stopwatch) ----

    // Starts a pass: the previous and this pass's start and the spreading offset; the stack of
    // child periods is emptied and holds the default period.
    static void ResetEvaluationTimes(TimeInterval lastPass, TimeInterval thisPass,
                                     TimeInterval spreadAdjust);
    // A message with `period` is due in this pass: a period below a second, or no previous pass,
    // always; otherwise when a period boundary (shifted by the spread) lies between the previous
    // pass and this one and the last change of content is not before the previous pass's period.
    static bool TimeToEvaluate(TimeInterval period);
    static bool TimeToEvaluate(TimeInterval period, TimeInterval lastPass, TimeInterval thisPass,
                               TimeInterval spreadAdjust, TimeInterval change);
    // Content changed now.
    static void UpdateChangeTime();
    static TimeInterval LastChangeTime() { return s_change; }
    // Raises `period` to the minimum.
    static void Gcd(TimeInterval& period);

private:
    struct Collected;
    enum class Path { blocked, period, plain };

    void ResetGuards();
    void ResetGuard(ContentGuard& guard, const char* prefix);
    DataReceiver& RouteRelevantWhen();
    void EvaluateGuard(GuardResult& result, ContentGuard& guard, MessageLocation& loc,
                       const char* timer);
    GuardResult RunGuard(ContentGuard& guard, MessageLocation& loc, const char* timer,
                         const GuardResult* earlier);
    bool TestGuard(ContentGuard& guard, MessageLocation& loc, const char* timer);
    void UpdateEligible(bool groupHeader, bool result, MessageLocation& loc,
                        const InspectionFingerprint& fingerprint);
    struct Evaluation;
    void DetermineApplicability(Evaluation& e);
    bool NewRelevance(Evaluation& e);
    void Targeting(Evaluation& e);
    void FailureAndExpiration(Evaluation& e);
    void BlockedPath(Evaluation& e);
    void PeriodPath(Evaluation& e, std::uint64_t position);
    void PlainPath(Evaluation& e);
    bool ClauseRelevance(Evaluation& e);
    void Advise(Evaluation& e, bool relevant, const InspectionFingerprint& fingerprint);
    void SkipRestOfFile(std::uint32_t index, const MessageLocation& loc);
    TimeInterval HeaderPeriod(const std::string& text, TimeInterval fallback) const;
    bool C70FromVersion(bool parent70) const;
    bool IsActionSite() const;
    void Clear();

    ContentAdviceList& m_list;
    ResumeState& m_resume;
    std::unique_ptr<ContentGuard> m_guard;
    std::unique_ptr<ContentGuard> m_targetGuard;
    std::unique_ptr<ContentGuard> m_failGuard;
    std::unique_ptr<ContentGuard> m_expireGuard;
    // The applicability guard's last result in this message.
    GuardResult m_guardResult;

    // Header values of the current message.
    std::string m_dravinId, m_childPeriod, m_period, m_componentType, m_classify, m_reportCriteria,
        m_successCriteria, m_minimumVersion, m_endTime, m_includeInGroup, m_siteContext;
    bool m_minimumVersionSeen = false;
    std::uint32_t m_tryLimit = 0, m_retryLimit = 0, m_offer = 0, m_suppressReporting = 0,
                  m_useUTC = 0;
    TimeInterval m_tryDelay;
    SubsequentRelevanceState m_class = SubsequentRelevanceState::applicability;
    bool m_hasFields = false, m_hasRelevance = false, m_clauseAccepted = false,
         m_hasTargetClause = false, m_hasFailureClause = false, m_hasFailureClassClause = false,
         m_hasExpirationClause = false;

    bool m_eligible = false;
    std::uint32_t m_lastEntryEnd = 0;
    TimeInterval m_shortestPeriod = TimeInterval::Greatest();

    StringReceiver m_text;
    IntegerMaker m_integer;
    ActionRetryPeriodMaker m_retryPeriod;

    static TimeInterval s_lastPass, s_thisPass, s_spreadAdjust, s_change;
    static std::vector<TimeInterval> s_childEvaluationPeriods;
    static std::vector<bool> s_wouldBeRelevantStack;
};
