// The registration module's state, shared by its files: the apparent-date statics, the
// invalidation flag, the deployment serial number and the last versions.
#pragma once

#include "foundation/formats/hashing/InspectorCertificateData.h"

#include "foundation/core/time/Instant.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct RegistrationModuleState {
    Instant serverDate{0};
    Instant startDate{0};
    std::uint64_t registrationMark = 0;
    bool syncToServerTime = false;
    bool invalidateAndRegisterMe = false;
    std::uint32_t deploymentSerialNumber = 0;
    std::string serverVersionString;
    std::string relayVersionString;
    // Whether the last registration found the server and the relay both able to authenticate
    // clients; false before any.
    bool relayUsingAuthentication = false;
    // The action-site masthead's parameters as the agent last loaded it: its FIPS requirement,
    // organisation, e-mail address (HTML entities kept), common name and gather URL, and its
    // report encryption certificate when that loaded.
    bool fipsRequired = false;
    std::string organization;
    std::string emailAddress;
    std::string commonName;
    std::string gatherURLPath;
    bool hasEncryptionCertificate = false;
    InspectorCertificateData encryptionCertificate;
};

RegistrationModuleState& RegistrationState();

// Text helpers of the module.
std::string RegistrationText(const void* begin, std::size_t size);
