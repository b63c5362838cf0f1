// The installed services of the agent's inspector context.
#include "agent/eval/context/TarnelServices.h"

namespace {

TarnelServices* installedTarnelServices = nullptr;

} // namespace

void TarnelServices::Install(TarnelServices* services) {
    installedTarnelServices = services;
}

bool TarnelServices::IsInstalled() {
    return installedTarnelServices != nullptr;
}

TarnelServices& TarnelServices::Current() {
    if (installedTarnelServices == nullptr) throw MissingTarnelServices();
    return *installedTarnelServices;
}
