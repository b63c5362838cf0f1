// The default background services and the installed ones.
#include "agent/sites/advice/BackgroundServices.h"

#include "files/analysis/Qider.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/timeparse/TextToTime.h"

namespace {

// Evaluates nothing and finds every message relevant.
class RelevantGuard final : public ContentGuard {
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

BackgroundServices*& Installed() {
    static BackgroundServices* services = nullptr;
    return services;
}

} // namespace

std::unique_ptr<ContentGuard> BackgroundServices::MakeGuard(InspectorContext*) {
    return std::make_unique<RelevantGuard>();
}

std::unique_ptr<QuestionIdAsker> BackgroundServices::MakeQidAsker(LineReceiver&, InspectorContext*,
                                                                  unsigned long) {
    throw NoQuestionIdAsker();
}

bool BackgroundServices::IsExpired(std::string_view text, bool utc) {
    const UStringRef<UTF8> time = StdToUTF8Ref(text);
    const Instant at(utc ? TextToTime(time, TimeZone()) : TextToTime(time, TimeZone::Local()));
    return Instant::Now().Microseconds() >= at.Microseconds();
}

void BackgroundServices::Install(BackgroundServices* services) {
    Installed() = services;
}

bool BackgroundServices::IsInstalled() {
    return Installed() != nullptr;
}

BackgroundServices& BackgroundServices::Current() {
    static BackgroundServices defaults;
    return Installed() ? *Installed() : defaults;
}
