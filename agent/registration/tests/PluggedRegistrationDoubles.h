// For the tests of the layers that reach registration (the apparent server date, the client
// credentials of a transfer): test bases of the registration's services and of the client
// authentication, plugged in for the life of the object and taken out again. A fixture holds one
// as a member; a test that plugs in its own puts these back with Plug().
#pragma once

#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationServices.h"
#include "agent/registration/tests/ClientAuthenticationBase.h"
#include "agent/registration/tests/RegistrationServicesBase.h"

struct PluggedRegistrationDoubles {
    PluggedRegistrationDoubles() { Plug(); }
    ~PluggedRegistrationDoubles() {
        SetRegistrationServices(nullptr);
        ClientAuthentication::Set(nullptr);
    }
    PluggedRegistrationDoubles(const PluggedRegistrationDoubles&) = delete;
    PluggedRegistrationDoubles& operator=(const PluggedRegistrationDoubles&) = delete;

    void Plug() {
        SetRegistrationServices(&services);
        ClientAuthentication::Set(&authentication);
    }

    RegistrationServicesBase services;
    ClientAuthenticationBase authentication;
};
