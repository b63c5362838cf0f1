// The installed services of the agent's inspector context, and their "nothing available"
// defaults.
#include "agent/eval/context/TarnelServices.h"

#include "agent/crypto/certificates/Certificates.h"

namespace {

TarnelServices* installedTarnelServices = nullptr;

} // namespace

const TimeInterval* TarnelServices::EvaluationTimeIntervals() {
    static const TimeInterval none[13] = {};
    return none;
}

AutoX509 TarnelServices::AuthenticationCertificate() {
    return CreateX509();
}

void TarnelServices::Install(TarnelServices* services) {
    installedTarnelServices = services;
}

TarnelServices& TarnelServices::Current() {
    static TarnelServices defaults;
    return installedTarnelServices != nullptr ? *installedTarnelServices : defaults;
}
