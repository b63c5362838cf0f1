// The exchanges with an authenticating relay that issue and refresh the client certificate: the
// key exchange, the update, taking the relay's answer apart and installing it, and the refresh
// notice to a local relay.
#include "agent/clientauth/ClientCertificateAuthentication.h"

#include "agent/clientauth/ClientAuthenticationServices.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/requests/CertificateRequests.h"
#include "agent/net/relaycontrol/RIDezeviHeaderHandler.h"
#include "agent/registration/RelayRegistration.h"
#include "agent/reports/PostHeaderHandler.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "files/operations/UnixTemporaryLocations.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/io/encodings/WholeFiles.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/platformhelpers/MainThread.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int purposeAny = 7;
constexpr std::uint32_t httpConflict = 409;
constexpr std::uint32_t httpNotFound = 404;

const std::string beginCertMarker = "-----BEGIN CERTIFICATE-----";
const std::string endCertMarker = "-----END CERTIFICATE-----";
const std::string beginIdentifierMarker = "-----BEGIN IDENTIFIER-----";
const std::string endIdentifierMarker = "-----END IDENTIFIER-----";
const std::string lineBreak = "\r\n";

const UStringRef<UTF8> cResponseFile = U8("__certResponse.tmp");
const UStringRef<UTF8> cTemporaryCertificate = U8("__ClientCertificate.crt.tmp");
const UStringRef<UTF8> cTemporaryAuthority = U8("__ClientCACertificate.crt.tmp");
const UStringRef<UTF8> cTemporaryKey = U8("__ClientKey.pvk.tmp");

const UStringRef<UTF8> cCertificateUpdateComputerIdParameter = U8("computer-id");
const UStringRef<UTF8> cCertificateRefreshCapabilityParameter = U8("CertificateRefreshCapable");

// The names of the key storage folder an exchange reads and writes.
struct KeyStorageFiles {
    explicit KeyStorageFiles(const FileLocation& folder)
        : response(folder.Child(cResponseFile)),
          request(folder.Child(cRESERVED_CLIENT_KEYSTORAGE_CERT_REQUEST)),
          temporaryCertificate(folder.Child(cTemporaryCertificate)),
          temporaryAuthority(folder.Child(cTemporaryAuthority)),
          temporaryKey(folder.Child(cTemporaryKey)),
          key(folder.Child(cRESERVED_CLIENT_KEYSTORAGE_KEY)),
          certificate(folder.Child(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE)),
          authority(folder.Child(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE)),
          legacyCertificate(folder.Child(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE_LEGACY)),
          legacyAuthority(folder.Child(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE_LEGACY)) {}

    FileLocation response, request, temporaryCertificate, temporaryAuthority, temporaryKey;
    FileLocation key, certificate, authority, legacyCertificate, legacyAuthority;
};

void Delete(const FileLocation& file) {
    ForceNonexistenceWithRetry(file, ClientFileRetryLog::The());
}

bool Exists(const FileLocation& file) {
    UnixPlatform::UnixFileInfo info;
    return info.Set(file) == 0 && info.Exists();
}

// The relay's base URL with the path replaced and the query given.
URL ExchangeUrl(std::string_view relayUrl, const char* path, std::uint64_t computerId,
                bool withComputerId) {
    URLBuilder builder{URL(StdToUTF8Ref(relayUrl))};
    builder.Path(path);
    URLQueryBuilder query = builder.Query();
    query.Reset();
    const auto add = [&query](const UStringRef<UTF8>& name, const UStringRef<UTF8>& value) {
        const URLEncodedString encodedName = query.Encode(name);
        const URLEncodedString encodedValue = query.Encode(value);
        query.Add(encodedName.Data(), encodedValue.Data());
    };
    if (withComputerId)
        add(cCertificateUpdateComputerIdParameter, StdToUTF8Ref(std::to_string(computerId)));
    add(cCertificateRefreshCapabilityParameter, U8("1"));
    query.End();
    return builder.Finish();
}

// The status header read as the decimal number 1.
bool StatusIsOne(const CopiedUString<UTF8>& value) {
    const std::string text = UTF8ToStd(value.Ref());
    unsigned long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() && number == 1;
}

std::string ResponseText(const FileLocation& response) {
    if (!Exists(response)) return {};
    return ReadFileIntoRawString(response);
}

std::string StatusText(const TransportStatus& status) {
    return UTF8ToStd(status.TransportStatusCodeAsText().Ref());
}

// One PEM certificate of `text` from `from` on: its first and one-past-last byte. Throws
// CertVerifyError when either marker is missing.
std::pair<std::size_t, std::size_t> NextCertificate(const std::string& text, std::size_t from) {
    const std::size_t begin = text.find(beginCertMarker, from);
    if (begin == std::string::npos) throw CertVerifyError();
    const std::size_t end = text.find(endCertMarker, begin);
    if (end == std::string::npos) throw CertVerifyError();
    return {begin, end + endCertMarker.size()};
}

void WritePrivately(const std::string& bytes, const FileLocation& file) {
    CreatePrivateFile(file);
    WriteStringToFile(bytes, file);
}

// Installs the new files of an exchange all or nothing. Before a place in the key storage folder
// is written, moved or emptied, what stood there is also linked under a unique name; unless the
// installation is committed, every place is put back as it was, in reverse order, so that a
// failure never leaves a new key beside the old certificate or the reverse. A place is only ever
// replaced by a rename, so that a reader meanwhile finds the old file or the new one, whole.
class KeyStorageInstallation {
public:
    KeyStorageInstallation(ClientAuthenticationServices& services, const FileLocation& folder)
        : services_(services), folder_(folder) {}
    ~KeyStorageInstallation() {
        if (!committed_) Restore();
    }
    KeyStorageInstallation(const KeyStorageInstallation&) = delete;
    KeyStorageInstallation& operator=(const KeyStorageInstallation&) = delete;

    // Moves `from` over `to`.
    void Install(const FileLocation& from, const FileLocation& to) {
        SetAside(to);
        services_.MoveFile(from, to);
    }
    // `to` becomes a copy of what stands at `from`, which is then free to be installed over.
    void Keep(const FileLocation& from, const FileLocation& to) {
        SetAside(to);
        const std::optional<FileLocation> kept = SetAside(from);
        if (kept) ForceCopyFileWithRetry(*kept, to, ClientFileRetryLog::The());
    }
    void Remove(const FileLocation& file) {
        SetAside(file);
        Delete(file);
    }
    // Keeps what was installed; the files set aside are deleted.
    void Commit() {
        committed_ = true;
        for (const Entry& entry : entries_)
            if (entry.kept) Delete(*entry.kept);
    }

private:
    struct Entry {
        FileLocation place;
        std::optional<FileLocation> kept;
    };

    // Where what stood at `place` is kept (none when nothing stood there).
    std::optional<FileLocation> SetAside(const FileLocation& place) {
        for (const Entry& entry : entries_)
            if (entry.place == place) return entry.kept;
        Entry entry{place, std::nullopt};
        if (Exists(place)) {
            entry.kept = CreateUniqueFileLocation(folder_, U8("KeptCredential"));
            const std::filesystem::path kept = UTF8ToStd(entry.kept->PathRef());
            std::filesystem::remove(kept);
            std::filesystem::create_hard_link(UTF8ToStd(place.PathRef()), kept);
        }
        entries_.push_back(entry);
        return entry.kept;
    }

    void Restore() noexcept {
        for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
            try {
                if (entry->kept)
                    ForceMoveFileWithRetry(*entry->kept, entry->place, ClientFileRetryLog::The());
                else
                    Delete(entry->place);
            } catch (...) {
                // The other places are put back all the same.
            }
        }
    }

    ClientAuthenticationServices& services_;
    FileLocation folder_;
    std::vector<Entry> entries_;
    bool committed_ = false;
};

// The header handler of the refresh notice: the base handler's lines, then the notice.
class RefreshRelayCertificateNotificationHeaderHandler : public RIDezeviHeaderHandler {
public:
    RefreshRelayCertificateNotificationHeaderHandler()
        : RIDezeviHeaderHandler(U8("Tarnel ZELClient"), {U8("x-tarnel-ridezevi-status:")}) {}
    void ProcessRequestHeader(CopiedUString<UTF8>& headers) override {
        RIDezeviHeaderHandler::ProcessRequestHeader(headers);
        std::string text = UTF8ToStd(headers.Ref());
        text += "x-zel-client-certificate-refreshed-notification: 1\r\n";
        headers = CopiedUString<UTF8>(StdToUTF8Ref(text));
    }
};

// An AuthenticationHandler for one proxy route and the relay's user and password.
AuthenticationHandler RouteHandler(const RelayProxyRoute& route, std::string_view user,
                                   std::string_view password) {
    OptionsManager& options = OptionsManager::The();
    const std::string host = route.IsDirect() ? std::string() : route.host;
    return AuthenticationHandler(
        StdToUTF8Ref(options.GetProxyUser()), StdToUTF8Ref(options.GetProxyPass()),
        StdToUTF8Ref(options.GetProxyDomain()), StdToUTF8Ref(user), StdToUTF8Ref(password),
        StdToUTF8Ref(host), route.IsDirect() ? 0 : route.port, options.GetEncryptedProxyCredInUse(),
        options.GetRequireTLS12(), options.GetIPFamilyPreferred());
}

} // namespace

bool ClientCertificateAuthentication::GetAuthenticationCertificate(
    std::uint64_t& computerId, const FileLocation& masthead, const FileLocation& keyStorage,
    AuthenticationHandler& handler, bool automatic, bool renew, bool, std::string_view relayUrl,
    std::string& errorText) {
    RequireMainThread();
    ClientAuthenticationServices& services = ClientAuthenticationServicesInUse();
    const KeyStorageFiles files(keyStorage);
    if (renew) {
        for (const FileLocation* file :
             {&files.response, &files.temporaryCertificate, &files.temporaryAuthority,
              &files.request, &files.temporaryKey})
            Delete(*file);
    } else {
        ForceDeleteRecursiveWithRetry(keyStorage, ClientFileRetryLog::The());
    }
    PrepareTrustedCerts(masthead);
    std::string host = services.HostName();
    if (host.empty()) host = "no hostname";
    const std::string identifier =
        "ComputerID: " + std::to_string(computerId) + lineBreak + "Hostname: " + host + lineBreak;

    CreatePrivateDirectory(keyStorage);
    ClientCertificateRequest request;
    request.CreateKey();
    request.CreateRequest(computerId);
    request.WriteKey(files.temporaryKey);
    std::string pem;
    request.WriteRequest(pem);
    WriteStringToFile(pem + beginIdentifierMarker + lineBreak + identifier + endIdentifierMarker,
                      files.request);

    TransportStatus status;
    PostHeaderHandler headers;
    headers.contentType = "x-tarnel-certificate-request";
    {
        const ClientAuthenticationSetter credentials(handler,
                                                     ExchangeCredentials(renew, !automatic));
        status = services.Transfer(ExchangeUrl(relayUrl,
                                               automatic ? "key-exchange" : "manual-key-exchange",
                                               computerId, false),
                                   files.request, files.response, headers, handler);
    }
    if (status.Code() == TransportStatus::StatusSocketHung) {
        services.StopForFatalCommunicationError();
        return false;
    }
    if (status.GetSuccess() && StatusIsOne(headers.HeaderResult(1)))
        return ExtractAndVerifyCertificates(computerId, keyStorage, masthead, errorText, true,
                                            renew);
    errorText = ResponseText(files.response);
    if (status.HasHttpStatus() && status.HttpStatus() == httpConflict) computerId = 0;
    if (errorText.empty()) errorText = StatusText(status);
    return false;
}

bool ClientCertificateAuthentication::UpdateAuthenticationCertificate(
    std::uint64_t& computerId, const FileLocation& masthead, const FileLocation& keyStorage,
    AuthenticationHandler& handler, bool manual, bool, std::string_view relayUrl,
    std::string& errorText) {
    RequireMainThread();
    ClientAuthenticationServices& services = ClientAuthenticationServicesInUse();
    const KeyStorageFiles files(keyStorage);
    for (const FileLocation* file :
         {&files.response, &files.temporaryCertificate, &files.temporaryAuthority})
        Delete(*file);
    PrepareTrustedCerts(masthead);
    // The manual update carries the operator's password: only to a relay that proves itself.
    const ClientAuthenticationSetter credentials(handler, ExchangeCredentials(true, manual));
    RIDezeviHeaderHandler headers(U8("Tarnel ZELClient"), {U8("x-tarnel-ridezevi-status:")});
    const TransportStatus status = services.Transfer(
        ExchangeUrl(relayUrl,
                    manual ? "manual-update-client-certificate" : "update-client-certificate",
                    computerId, true),
        FileLocation(), files.response, headers, handler);
    if (status.Code() == TransportStatus::StatusSocketHung) {
        services.StopForFatalCommunicationError();
        return false;
    }
    if (status.GetSuccess() && StatusIsOne(headers.HeaderResult(1))) {
        const bool installed =
            ExtractAndVerifyCertificates(computerId, keyStorage, masthead, errorText, false, true);
        if (installed) Delete(services.ActionMastheadBackup());
        if (services.ControlledThroughLocalRelay())
            NotifyLocalRelayOfCertificateRefresh(URL(StdToUTF8Ref(relayUrl)), handler);
        return installed;
    }
    errorText = ResponseText(files.response);
    if (manual && status.HasHttpStatus() && status.HttpStatus() == httpNotFound)
        errorText = "Selected relay does not support manual certificate update";
    if (errorText.empty()) errorText = StatusText(status);
    return false;
}

bool ClientCertificateAuthentication::GetAuthenticationCertificate(
    std::uint64_t& computerId, const FileLocation& masthead, const FileLocation& keyStorage,
    std::string_view relayUrl, std::string_view user, std::string_view password,
    std::string& errorText) {
    RelayProxyList routes;
    InitializeProxyList(URLPath(StdToUTF8Ref(relayUrl)), routes);
    for (const RelayProxyRoute& route : routes.routes) {
        AuthenticationHandler handler = RouteHandler(route, user, password);
        if (GetAuthenticationCertificate(computerId, masthead, keyStorage, handler, false, false,
                                         false, relayUrl, errorText))
            return true;
    }
    return false;
}

bool ClientCertificateAuthentication::UpdateAuthenticationCertificate(
    std::uint64_t& computerId, const FileLocation& masthead, const FileLocation& keyStorage,
    std::string_view relayUrl, std::string_view user, std::string_view password,
    std::string& errorText) {
    RelayProxyList routes;
    InitializeProxyList(URLPath(StdToUTF8Ref(relayUrl)), routes);
    for (const RelayProxyRoute& route : routes.routes) {
        AuthenticationHandler handler = RouteHandler(route, user, password);
        if (UpdateAuthenticationCertificate(computerId, masthead, keyStorage, handler, true, false,
                                            relayUrl, errorText))
            return true;
    }
    return false;
}

bool ClientCertificateAuthentication::ExtractAndVerifyCertificates(
    std::uint64_t& computerId, const FileLocation& keyStorage, const FileLocation& masthead,
    std::string& errorText, bool newKey, bool keepCertificateOnFailure) {
    ClientAuthenticationServices& services = ClientAuthenticationServicesInUse();
    const KeyStorageFiles files(keyStorage);
    try {
        const std::string answer = ReadFileIntoRawString(files.response);
        const auto first = NextCertificate(answer, 0);
        WritePrivately(answer.substr(first.first, first.second - first.first),
                       files.temporaryCertificate);
        const auto second = NextCertificate(answer, first.second);
        WritePrivately(answer.substr(second.first, second.second - second.first),
                       files.temporaryAuthority);

        const AutoX509 certificate = ReadX509File(files.temporaryCertificate);
        const std::uint64_t named =
            ConstDataToUint64(FirstNameWithHead(certificate.Get(), ConstData("ComputerID:")));
        if (computerId == 0 && named != 0)
            computerId = named;
        else if (named == 0 || named != computerId)
            throw CertVerifyError();
        AutoX509Stack untrusted = CreateX509Stack();
        PushX509(untrusted, ReadX509File(files.temporaryAuthority).Get());

        KeyStorageInstallation installation(services, keyStorage);
        if (newKey) {
            BuildVerifiedChain(trustedCertificates.Get(), certificate.Get(), untrusted.Get(),
                               purposeAny);
            installation.Install(files.temporaryKey, files.key);
            installation.Remove(files.legacyCertificate);
            installation.Remove(files.legacyAuthority);
        } else {
            const AutoX509_STORE rooted = Prepare4096RootedTrustedCerts(services.ActionMasthead());
            BuildVerifiedChain(rooted.Get(), certificate.Get(), untrusted.Get(), purposeAny);
            installation.Keep(files.certificate, files.legacyCertificate);
            installation.Keep(files.authority, files.legacyAuthority);
        }
        installation.Install(files.temporaryCertificate, files.certificate);
        installation.Install(files.temporaryAuthority, files.authority);
        SetupForClientAuthentication(computerId, masthead, keyStorage);
        installation.Commit();
        return true;
    } catch (const DebuggableException& failure) {
        if (errorText.empty()) errorText = UTF8ToStd(failure.uwhat());
    } catch (...) {
    }
    try {
        if (!keepCertificateOnFailure) Delete(files.certificate);
    } catch (...) {
    }
    return false;
}

void ClientCertificateAuthentication::NotifyLocalRelayOfCertificateRefresh(
    const URL& relayUrl, AuthenticationHandler& handler) {
    ClientAuthenticationServices& services = ClientAuthenticationServicesInUse();
    RefreshRelayCertificateNotificationHeaderHandler headers;
    const TransportStatus status =
        services.Transfer(relayUrl, FileLocation(), FileLocation(), headers, handler);
    if (!status.GetSuccess())
        services.LogEntry("Error while notifying local relay of Client Certificate refresh: " +
                          StatusText(status));
}
