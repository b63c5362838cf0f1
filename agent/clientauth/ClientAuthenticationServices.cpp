// The client authentication's plugged-in services, and the machine's operations behind them.
#include "agent/clientauth/ClientAuthenticationServices.h"

#include "agent/net/http/download/Download.h"
#include "files/storage/ClientFileRetryLog.h"
#include "foundation/io/fileio/FileRetry.h"

#include <unistd.h>

#include <array>
#include <cstring>

namespace {

ClientAuthenticationServices* gPluggedServices = nullptr;

} // namespace

ClientAuthenticationServices& ClientAuthenticationServicesInUse() {
    if (gPluggedServices == nullptr) throw MissingClientAuthenticationServices();
    return *gPluggedServices;
}

void SetClientAuthenticationServices(ClientAuthenticationServices* services) {
    gPluggedServices = services;
}

bool ClientAuthenticationServicesInstalled() {
    return gPluggedServices != nullptr;
}

namespace ClientAuthenticationOperations {

std::string HostName() {
    std::array<char, 1024> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size() - 1));
}

TransportStatus Transfer(const URL& url, const FileLocation& upload, const FileLocation& response,
                         HeaderHandler& headers, AuthenticationHandler& handler, bool (*stop)()) {
    const URLPath path(url.UText());
    Download download = upload.IsEmpty() ? Download(path) : Download(path, upload);
    unsigned long long bytes = 0;
    return download.DoDownload(response, bytes, false, headers, handler, nullptr, stop);
}

void MoveFile(const FileLocation& from, const FileLocation& to) {
    ForceMoveFileWithRetry(from, to, ClientFileRetryLog::The());
}

} // namespace ClientAuthenticationOperations
