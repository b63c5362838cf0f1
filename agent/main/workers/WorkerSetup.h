// Worker and client-authentication set-up: the driver's start-up and its service loop hand
// configuration to the upload worker and set up client authentication through these functions.
// A worker is configured only while it is paused; resuming is the caller's.
#pragma once

#include "agent/control/options/OptionsManager.h"
#include "agent/eval/fastquery/FastEvaluationWorker.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class UploadManager;

class PKCS7SignatureSet;

// The encryption certificate and the verified signatures of the action-site masthead, for the
// fast-query worker: the reports it sends and the query documents it reads.
struct MastheadEncryption {
    AutoX509 certificate;
    std::shared_ptr<const PKCS7SignatureSet> signatures;
};

// The HTTPS server worker as the set-up configures it.
class HttpServerWorker {
public:
    virtual ~HttpServerWorker() = default;
    virtual void SetMastheadLocation(const FileLocation& masthead) = 0;
    virtual void RefreshHttpServerConfiguration(OptionsManager& options) = 0;
    virtual bool ShouldStartHttpServer() = 0;
    virtual bool Resume(unsigned long seconds) = 0;
};

// One setting of the agent settings store's "Administrators" section.
struct AdministratorSetting {
    std::string name, value;
    bool exists = false, deleted = false;
};

enum class SetupClientAuthenticationResult : std::uint32_t {
    // No client certificate yet, or no computer id.
    NotSetUp = 0,
    // The client certificate has expired and could not be renewed.
    CertificateExpired = 1,
    SetUp = 2,
};

// What the set-up takes from the agent around it: the client section of the settings store, the
// first proxy route to a relay, the local services, the workers, the masthead's encryption, and
// the client-authentication operations on the key-storage folder. Registration lies above this
// folder: the agent installs its own services (agent/client); a set-up that runs while none are
// installed raises MissingWorkerSetupServices.
class WorkerSetupServices {
public:
    virtual ~WorkerSetupServices() = default;

    virtual std::string GetStringWithDefault(std::string_view name, std::string_view fallback) = 0;
    virtual std::uint32_t GetUInt32WithDefault(std::string_view name, std::uint32_t fallback) = 0;
    // The first route of the proxy list to `relay`: a proxy host and port, or a host beginning
    // with ":" for direct. False when the list is empty.
    virtual bool FirstProxyRoute(const URLPath& relay, std::string& host, std::uint16_t& port) = 0;
    // Whether this computer runs a relay, and whether it runs a server.
    virtual void HaveLocalServices(bool& relay, bool& server) = 0;
    virtual std::string SelectedRelayLogicalName() = 0;
    virtual FileLocation ActionMasthead() = 0;
    virtual std::vector<AdministratorSetting> AdministratorSettings() = 0;

    // The workers (null: none) and what the fast-query worker is given besides the options: the
    // apparent server date and the client credentials.
    virtual FastEvaluationWorker* FastEvaluation() = 0;
    virtual HttpServerWorker* HttpServer() = 0;
    // Throws when the masthead cannot be read.
    virtual MastheadEncryption
    LoadEncryptionCertificateAndSignatures(const FileLocation& masthead) = 0;
    virtual Instant ApparentServerDate() = 0;
    virtual ClientAuthenticationCredentials ClientCredentials() = 0;

    virtual bool ClientCertificateExists(const FileLocation& keyStorage) = 0;
    virtual void ResetClientAuthentication(const FileLocation& keyStorage) = 0;
    // Throws when the client certificate is no longer accepted.
    virtual void SetupForClientAuthentication(std::uint64_t computerId,
                                              const FileLocation& masthead,
                                              const FileLocation& keyStorage) = 0;
    virtual bool UpdateAuthenticationCertificate(std::uint64_t& computerId,
                                                 const FileLocation& masthead,
                                                 const FileLocation& keyStorage,
                                                 AuthenticationHandler& handler,
                                                 std::string_view relayUrl) = 0;
};

// The set-up was reached while no services were plugged in.
class MissingWorkerSetupServices : public DebuggableException {};

// Plugs in the services (null: none); the caller keeps them alive.
void SetWorkerSetupServices(WorkerSetupServices* services);
// Whether services are plugged in.
bool WorkerSetupServicesInstalled();

// Gives a paused upload worker its four settings; a running worker is left alone.
void ConfigureUploadManager(const std::unique_ptr<UploadManager>& uploadManager);
// The same on a worker the caller owns (null: nothing).
void ConfigureUploadManager(UploadManager* uploadManager);

// Configures the fast-query worker (an unreadable masthead leaves it without an encryption
// certificate) and resumes it.
void ConfigureAndResumeFastEvaluationManager(OptionsManager& options, const std::string& reportUrl,
                                             const std::string& relayUrl);

// With peer sharing on: refreshes the HTTPS server's configuration and resumes it when it is to
// run.
void ConfigureAndResumeHttpServerManager(OptionsManager& options);

SetupClientAuthenticationResult SetupClientAuthentication(OptionsManager& options);

// True when this computer runs a relay or a server.
bool ShouldUpdateCertificateThroughLocalhost();

// Through localhost: no proxy. Otherwise the first route to the relay, where a route whose host
// begins with ":" (direct) is no proxy, with the configured proxy credentials.
AuthenticationHandler BuildAuthenticationHandlerForExpiredertificateUpdate(bool throughLocalhost,
                                                                           const URLPath& relayUrl,
                                                                           OptionsManager& options);

// Nothing to do on this platform.
inline void SetComplianceAPISiteURL(const void* /*actionSite*/) {}
