// What background evaluation needs from the layers above the content store: relevance guards
// evaluated in the agent's inspector context, the side-line setting, the record of a failed guard
// reset, the expiry test of action end times, the debug log, and the timing interrupter's account
// of the time spent outside evaluation. The agent installs its services at start-up and requires
// them; reaching them before raises MissingBackgroundServices.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/text/streams/DataReceiver.h"
#include "relevance/engine/fingerprint/GuardResult.h"

#include <cstdint>
#include <memory>
#include <string_view>

class InspectorContext;
class LineReceiver;
class QuestionIdAsker;

// Analysis questions cannot be answered: no question-id asker is installed.
class NoQuestionIdAsker : public DebuggableException {};
// Background evaluation reached its services before they were installed.
class MissingBackgroundServices : public DebuggableException {};

// One relevance guard: clause texts come in as streams (Start, Receive..., ReceiveEnd) and are
// joined into one expression that every test evaluates. Errors of evaluation pass to the caller
// of the test.
class ContentGuard : public DataReceiver {
public:
    using DataReceiver::Receive;

    // Forgets the clauses and the result.
    virtual void Reset() = 0;
    // Evaluates and records the fingerprint of the result.
    virtual void TestFingerprinted() = 0;
    // Keeps `earlier` when its fingerprint shows that nothing it depends on changed.
    virtual void Test(const GuardResult& earlier) = 0;
    virtual const GuardResult& Result() const = 0;
    // Drops what the evaluator's context caches of inspector results: all of it, or (`all`
    // false) what is stale by now.
    virtual void ClearCaches(bool all) = 0;
    bool IsRelevant() const { return Result().relevant; }
};

// The debug-log lines of background evaluation.
enum class BackgroundEvent {
    finishedSite,        // site
    suspend,             // site, file, offset, selector
    resumeSkipSite,      // site
    resumeSkipFile,      // file
    resumeNoSite,        //
    resumeNoFile,        //
    resumeAtSite,        // site
    resumeAtFile,        // file
    resumeSiteNotMarked, // site
    unSideLinedFile,     // file
    sideLinedFile,       // file
    resumeAtOffset,      // offset
    fileTime,            // what, text
    resetResumeState,    //
};

class BackgroundServices {
public:
    virtual ~BackgroundServices() = default;

    // A guard that evaluates in `context` (null: the agent's).
    virtual std::unique_ptr<ContentGuard> MakeGuard(InspectorContext* context) = 0;
    // The asker that answers the questions of question-id text into `output`, evaluating in
    // `context` and replacing values longer than `maximumLength`; the control layer's asker in
    // the agent. Without one it throws NoQuestionIdAsker.
    virtual std::unique_ptr<QuestionIdAsker>
    MakeQidAsker(LineReceiver& output, InspectorContext* context, unsigned long maximumLength) = 0;
    // The setting that allows side-lining files.
    virtual bool SideLineOptimization() = 0;
    // A guard could not be reset; `text` names the site and message.
    virtual void RelevanceResetFailed(std::string_view text) = 0;
    // The action end time `text` (in UTC or local time) has passed by the apparent server date.
    virtual bool IsExpired(std::string_view text, bool utc) = 0;
    // The debug log's detail level, and one of its lines.
    virtual std::uint32_t DebugLogDetail() = 0;
    virtual void DebugLog(BackgroundEvent event, std::string_view a = std::string_view(),
                          std::string_view b = std::string_view(), std::uint64_t number = 0,
                          bool flag = false) = 0;
    // A chunk of reading starts; and the time since then spent in interruptions and sleeping.
    virtual void ResetInterruptionTimer() = 0;
    virtual TimeInterval TimeOutsideEvaluation() = 0;

    // Installs the agent's services (null: none); the caller keeps them alive.
    static void Install(BackgroundServices* services);
    static BackgroundServices& Current();
    // Whether the agent's services are installed.
    static bool IsInstalled();
};
