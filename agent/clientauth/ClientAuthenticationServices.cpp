// The agent's default services of the client authentication.
#include "agent/clientauth/ClientAuthenticationServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/StopReason.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/http/download/Download.h"
#include "agent/settings/PlatformOptions.h"
#include "files/storage/ClientFileRetryLog.h"
#include "foundation/io/fileio/FileRetry.h"

#include <unistd.h>

#include <array>
#include <cstring>

namespace {

ClientAuthenticationServices* gPluggedServices = nullptr;

bool StopRequestedOfAgent() {
    return ControlManager::The().GetStopRequest();
}

} // namespace

std::string ClientAuthenticationServices::HostName() {
    std::array<char, 1024> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size() - 1));
}

TransportStatus ClientAuthenticationServices::Transfer(const URL& url, const FileLocation& upload,
                                                       const FileLocation& response,
                                                       HeaderHandler& headers,
                                                       AuthenticationHandler& handler) {
    const URLPath path(url.UText());
    Download download = upload.IsEmpty() ? Download(path) : Download(path, upload);
    unsigned long long bytes = 0;
    return download.DoDownload(response, bytes, false, headers, handler, nullptr,
                               StopRequestedOfAgent);
}

bool ClientAuthenticationServices::StopRequested() {
    return StopRequestedOfAgent();
}

void ClientAuthenticationServices::StopForFatalCommunicationError() {
    ControlManager::The().SetStopRequest(FatalCommunicationError);
}

void ClientAuthenticationServices::LogEntry(std::string_view text) {
    Log::MakeEntry(text);
}

bool ClientAuthenticationServices::AuthenticationRequired() {
    return OptionsManager::The().GetAuthenticationRequired();
}

bool ClientAuthenticationServices::ForceHttpsOnRelay() {
    return OptionsManager::The().GetForceHttpsOnRelayCommunication();
}

bool ClientAuthenticationServices::ControlledThroughLocalRelay() {
    return OptionsManager::The().IsControlledThroughLocalRelay();
}

FileLocation ClientAuthenticationServices::ActionMasthead() {
    return UnixPlatform::ActionMasthead();
}

FileLocation ClientAuthenticationServices::ActionMastheadBackup() {
    return UnixPlatform::ActionMastheadBackup();
}

FileLocation ClientAuthenticationServices::KeyStorage() {
    return OptionsManager::The().KeyStorageLocation();
}

void ClientAuthenticationServices::MoveFile(const FileLocation& from, const FileLocation& to) {
    ForceMoveFileWithRetry(from, to, ClientFileRetryLog::The());
}

ClientAuthenticationServices& ClientAuthenticationServicesInUse() {
    static ClientAuthenticationServices defaults;
    return gPluggedServices ? *gPluggedServices : defaults;
}

void SetClientAuthenticationServices(ClientAuthenticationServices* services) {
    gPluggedServices = services;
}
