// The default guard (which evaluates nothing) and the installed evaluation services.
#include "agent/sites/advice/AdviceGuard.h"

namespace {

class NoGuard final : public AdviceGuard {
public:
    void Start() override {}
    void Receive(ConstData) override {}
    void ReceiveEnd() override {}
    void Reset() override {}
    GuardResult Test() override { return Holds(); }
    GuardResult TestFingerprinted() override { return Holds(); }
    GuardResult Test(const GuardResult&) override { return Holds(); }

private:
    static GuardResult Holds() { return GuardResult{true, false, InspectionFingerprint::Opaque()}; }
};

AdviceEvaluationServices defaultServices;
AdviceEvaluationServices* installed = &defaultServices;

} // namespace

std::unique_ptr<AdviceGuard> AdviceEvaluationServices::MakeGuard() {
    return std::make_unique<NoGuard>();
}

void AdviceEvaluationServices::Install(AdviceEvaluationServices* services) {
    installed = services != nullptr ? services : &defaultServices;
}

AdviceEvaluationServices& AdviceEvaluationServices::Current() {
    return *installed;
}
