// The registration's plugged-in services.
#include "agent/registration/RegistrationServices.h"

namespace {

RegistrationServices* gPluggedRegistrationServices = nullptr;

} // namespace

RegistrationServices& Registration() {
    if (gPluggedRegistrationServices == nullptr) throw MissingRegistrationServices();
    return *gPluggedRegistrationServices;
}

void SetRegistrationServices(RegistrationServices* services) {
    gPluggedRegistrationServices = services;
}

bool RegistrationServicesInstalled() {
    return gPluggedRegistrationServices != nullptr;
}
