// The installed services of the running action.
#include "agent/actions/running/RunningActionServices.h"

namespace {

RunningActionServices*& Installed() {
    static RunningActionServices* services = nullptr;
    return services;
}

} // namespace

void RunningActionServices::Install(RunningActionServices* services) {
    Installed() = services;
}

bool RunningActionServices::IsInstalled() {
    return Installed() != nullptr;
}

RunningActionServices& RunningActionServices::Current() {
    if (Installed() == nullptr) throw NoRunningActionServices();
    return *Installed();
}
