// The agent's background services over its guard receiver, options and debug log.
#include "agent/main/AgentBackgroundServices.h"

#include "agent/control/log/EMsg.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/questions/QidAsker.h"
#include "agent/eval/evaluator/PacingInspectorInterrupterPort.h"
#include "agent/main/GuardReceiver.h"
#include "agent/sites/advice/AdvicePool.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/timeparse/TextToTime.h"

#include <string>
#include <utility>

namespace {

class AgentGuard final : public ContentGuard {
public:
    explicit AgentGuard(InspectorContext* context) : guard(context) {}
    void Start() override { guard.Start(); }
    void Receive(ConstData bytes) override { guard.Receive(bytes); }
    void ReceiveEnd() override { guard.ReceiveEnd(); }
    void Reset() override { guard.Reset(); }
    void TestFingerprinted() override { guard.TestFingerprinted(); }
    void Test(const GuardResult& earlier) override { guard.Test(earlier); }
    const GuardResult& Result() const override { return guard.Result(); }
    void ClearCaches(bool all) override { guard.ClearCaches(all); }

private:
    GuardReceiver guard;
};

FileLocation Located(std::string_view path) {
    return FileLocation(StdToUTF8Ref(path));
}

} // namespace

AgentBackgroundServices::AgentBackgroundServices(std::function<Instant()> serverDate,
                                                 PacingInspectorInterrupterPort* timing)
    : serverDate(std::move(serverDate)), timing(timing) {}

bool AgentBackgroundServices::IsExpired(std::string_view text, bool utc) {
    const UStringRef<UTF8> time = StdToUTF8Ref(text);
    const Instant at(utc ? TextToTime(time, TimeZone()) : TextToTime(time, TimeZone::Local()));
    return serverDate().Microseconds() >= at.Microseconds();
}

// A chunk of reading starts the interrupter's slice afresh; what it slept since is not
// evaluation time.
void AgentBackgroundServices::ResetInterruptionTimer() {
    if (timing) timing->ResetInterruptionTimer();
}

TimeInterval AgentBackgroundServices::TimeOutsideEvaluation() {
    return timing ? timing->SleepTime() : TimeInterval::Zero();
}

std::unique_ptr<QuestionIdAsker>
AgentBackgroundServices::MakeQidAsker(LineReceiver& output, InspectorContext* context,
                                      unsigned long maximumLength) {
    return std::make_unique<QidAsker>(output, context, maximumLength, false);
}

std::unique_ptr<ContentGuard> AgentBackgroundServices::MakeGuard(InspectorContext* context) {
    return std::make_unique<AgentGuard>(context);
}

bool AgentBackgroundServices::SideLineOptimization() {
    return OptionsManager::The().GetEnableSideLineOptimization();
}

void AgentBackgroundServices::RelevanceResetFailed(std::string_view text) {
    OptionsManager::The().SetRelevanceResetFailed(text);
}

std::uint32_t AgentBackgroundServices::DebugLogDetail() {
    return EMsg::GetLogDetail();
}

void AgentBackgroundServices::DebugLog(BackgroundEvent event, std::string_view a,
                                       std::string_view b, std::uint64_t number, bool flag) {
    switch (event) {
    case BackgroundEvent::finishedSite:
        return EvaluationFinishedSite(a);
    case BackgroundEvent::suspend:
        return EvaluationSuspend(a, b, number, flag);
    case BackgroundEvent::resumeSkipSite:
        return EvaluationResumeSkipSite(a);
    case BackgroundEvent::resumeSkipFile:
        return EvaluationResumeSkipFile(a);
    case BackgroundEvent::resumeNoSite:
        return EvaluationResumeNoSite();
    case BackgroundEvent::resumeNoFile:
        return EvaluationResumeNoFile();
    case BackgroundEvent::resumeAtSite:
        return EvaluationResumeAtSite(a);
    case BackgroundEvent::resumeAtFile:
        return EvaluationResumeAtFile(a);
    case BackgroundEvent::resumeSiteNotMarked:
        return EvaluationResumeSiteNotMarked(a);
    case BackgroundEvent::unSideLinedFile:
        return EvaluationUnSideLinedFile(Located(a));
    case BackgroundEvent::sideLinedFile:
        return EvaluationSideLinedFile(Located(a));
    case BackgroundEvent::resumeAtOffset:
        return EvaluationResumeAtOffset(number);
    case BackgroundEvent::fileTime:
        return EvaluationFileTime(a, b);
    case BackgroundEvent::resetResumeState:
        return ResetResumeState();
    }
}

void AdvicePoolIdleControl::StopIdle() {
    AdvicePool::The().StopIdle();
}

void AdvicePoolIdleControl::StartIdle() {
    AdvicePool::The().StartIdle();
}
