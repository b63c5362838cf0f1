// The installed background services.
#include "agent/sites/advice/BackgroundServices.h"

namespace {

BackgroundServices*& Installed() {
    static BackgroundServices* services = nullptr;
    return services;
}

} // namespace

void BackgroundServices::Install(BackgroundServices* services) {
    Installed() = services;
}

bool BackgroundServices::IsInstalled() {
    return Installed() != nullptr;
}

BackgroundServices& BackgroundServices::Current() {
    if (!Installed()) throw MissingBackgroundServices();
    return *Installed();
}
