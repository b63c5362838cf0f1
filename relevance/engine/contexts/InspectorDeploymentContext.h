// InspectorDeploymentContext: the deployment and registration state of the host as the
// inspectors see it, handed out as one snapshot record, InspectorDeploymentData: the server's
// clock as the host believes it, the last relay selection, the versions and name of the server
// and relay the host registered with, its computer id, and the deployment's parameters from the
// action-site masthead (organisation, encryption certificate, allowed hash algorithms) with the
// host's TLS cipher list; the deployment's root server.
#pragma once

#include "foundation/formats/hashing/InspectorCertificateData.h"

#include <cstdint>
#include <string>
#include <vector>

struct InspectorDeploymentData {
    // Microseconds since 1970; 0 when not known.
    std::int64_t apparentServerDate = 0;
    std::int64_t lastRelaySelectTime = 0;
    // Empty when none was reported.
    std::string registrationServerVersion;
    std::string relayVersion;
    bool relayUsingAuthentication = false;
    // Host and port, nothing from the first "/" on; empty when not known.
    std::string registrationServerName;
    std::string downloadServerName;
    std::uint64_t computerId = 0;
    // The root server of the deployment: its host (and port when written), nothing from the
    // first "/" on, empty when not known; its id, 0 when never recorded.
    std::string rootServerHostName;
    std::uint32_t rootServerId = 0;

    // The action-site masthead's parameters, as last loaded. Texts are UTF-8; the e-mail address
    // keeps its HTML entities.
    bool fipsRequired = false;
    std::string organization;
    std::string emailAddress;
    std::string commonName;
    std::string gatherURLPath;
    bool hasEncryptionCertificate = false;
    InspectorCertificateData encryptionCertificate;
    // In configured order.
    std::vector<std::string> signatureHashAlgorithms;
    std::vector<std::string> downloadHashAlgorithms;
    std::string effectiveSignatureHashAlgorithm;
    std::string effectiveDownloadHashAlgorithm;
    std::string tlsCipherList;
};

class InspectorDeploymentContext {
public:
    virtual ~InspectorDeploymentContext() = default;

    // Fills `data` with the current state; never fails.
    virtual void GetDeploymentData(InspectorDeploymentData* data) const = 0;
};
