// A test-side base of the background services that answers as a program without the agent's
// would: guards find every message relevant, there is no question-id asker, side-lining is off,
// end times are compared with the local clock, nothing is logged and no time is spent outside
// evaluation. A double derives from it and overrides what its test watches.
#pragma once

#include "agent/sites/advice/BackgroundServices.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/timeparse/TextToTime.h"

// Evaluates nothing and finds every message relevant.
class RelevantContentGuard final : public ContentGuard {
public:
    void Start() override {}
    void Receive(ConstData) override {}
    void ReceiveEnd() override {}
    void Reset() override {}
    void TestFingerprinted() override {}
    void Test(const GuardResult&) override {}
    const GuardResult& Result() const override { return result; }
    void ClearCaches(bool) override {}

private:
    GuardResult result{true, false, InspectionFingerprint::Opaque()};
};

class QuietBackgroundServices : public BackgroundServices {
public:
    std::unique_ptr<ContentGuard> MakeGuard(InspectorContext*) override {
        return std::make_unique<RelevantContentGuard>();
    }
    std::unique_ptr<QuestionIdAsker> MakeQidAsker(LineReceiver&, InspectorContext*,
                                                  unsigned long) override {
        throw NoQuestionIdAsker();
    }
    bool SideLineOptimization() override { return false; }
    void RelevanceResetFailed(std::string_view) override {}
    bool IsExpired(std::string_view text, bool utc) override {
        const UStringRef<UTF8> time = StdToUTF8Ref(text);
        const Instant at(utc ? TextToTime(time, TimeZone()) : TextToTime(time, TimeZone::Local()));
        return Instant::Now().Microseconds() >= at.Microseconds();
    }
    std::uint32_t DebugLogDetail() override { return 0; }
    void DebugLog(BackgroundEvent, std::string_view, std::string_view, std::uint64_t,
                  bool) override {}
    void ResetInterruptionTimer() override {}
    TimeInterval TimeOutsideEvaluation() override { return TimeInterval::Zero(); }
};

// Installs quiet services of its own in place of whatever is installed.
inline void InstallQuietBackground() {
    static QuietBackgroundServices quiet;
    BackgroundServices::Install(&quiet);
}

// Installs quiet services when none are installed; takes them away at the end of its scope.
class QuietBackground {
public:
    QuietBackground() : installed(!BackgroundServices::IsInstalled()) {
        if (installed) BackgroundServices::Install(&quiet);
    }
    ~QuietBackground() {
        if (installed) BackgroundServices::Install(nullptr);
    }
    QuietBackground(const QuietBackground&) = delete;
    QuietBackground& operator=(const QuietBackground&) = delete;

private:
    bool installed;
    QuietBackgroundServices quiet;
};
