// Shared set-up of the client authentication tests: a masthead signed by the test CA's owner, a
// key storage folder in a temporary folder, the stored credentials written as a case needs them,
// and services that point at both and answer the options a case sets.
#pragma once

#include "agent/clientauth/ClientAuthenticationServices.h"
#include "agent/clientauth/ClientCertificateAuthentication.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/requests/tests/ClientCertificates.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/sites/masthead/tests/SignedMastheads.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace ClientAuthTesting {

inline FileLocation Location(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool FileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

inline unsigned Mode(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

inline std::string KeyPEM(EVP_PKEY* key) {
    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    WritePrivateKey(memory.Get(), key, nullptr, U8(""));
    std::string text;
    char chunk[1024];
    for (int n; (n = Crypto().BIO_read(memory.Get(), chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

// Points the client authentication at the test's folders; options and single operations as a
// case sets them.
class TestServices : public ClientAuthenticationServices {
public:
    bool AuthenticationRequired() override { return authenticationRequired; }
    bool ForceHttpsOnRelay() override { return forceHttps; }
    bool ControlledThroughLocalRelay() override { return localRelay; }
    FileLocation ActionMasthead() override { return Location(masthead); }
    FileLocation ActionMastheadBackup() override { return Location(masthead + ".bak"); }
    FileLocation KeyStorage() override { return Location(keyStorage); }
    std::string HostName() override {
        return hostName ? *hostName : ClientAuthenticationOperations::HostName();
    }
    bool StopRequested() override { return false; }
    void StopForFatalCommunicationError() override { ++fatalStops; }
    void LogEntry(std::string_view text) override { log.emplace_back(text); }
    TransportStatus Transfer(const URL& url, const FileLocation& upload,
                             const FileLocation& response, HeaderHandler& headers,
                             AuthenticationHandler& handler) override {
        if (transfer) return transfer(url);
        return ClientAuthenticationOperations::Transfer(url, upload, response, headers, handler,
                                                        [] { return false; });
    }
    void MoveFile(const FileLocation& from, const FileLocation& to) override {
        if (move) move(from, to);
        ClientAuthenticationOperations::MoveFile(from, to);
    }

    bool authenticationRequired = false, forceHttps = false, localRelay = false;
    std::string masthead, keyStorage;
    std::optional<std::string> hostName;
    int fatalStops = 0;
    std::vector<std::string> log;
    std::function<TransportStatus(const URL&)> transfer;
    std::function<void(const FileLocation&, const FileLocation&)> move;
};

class ClientAuthFixture : public testing::Test {
protected:
    ClientAuthFixture() {
        // No proxy: the proxy routes and the relay's handlers read the options.
        static FakeOptionValues options;
        OptionsManager::InstallOptionValues(options);
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
        services.keyStorage = folder.Child("KeyStorage");
        services.masthead =
            folder.WriteFile("actionsite.azqm",
                             SignedMastheads::SignedByCLI(SignedMastheads::Entity(
                                 SignedMastheads::Part("Content-Type: text/plain\n", "A site."))));
        SetClientAuthenticationServices(&services);
    }
    ~ClientAuthFixture() override {
        SetClientAuthenticationServices(nullptr);
        X509RevocationStore::The().Clear();
    }

    std::string Stored(const UStringRef<UTF8>& name) const {
        return services.keyStorage + "/" + UTF8ToStd(name);
    }

    // Writes the key, a certificate for `certificateKey` (the key itself when null) and the
    // authority's certificate into the key storage folder.
    void StoreCredentials(EVP_PKEY* key,
                          const ClientCertificateTesting::ClientCertificateFields& fields,
                          EVP_PKEY* certificateKey = nullptr) {
        ::mkdir(services.keyStorage.c_str(), 0700);
        const AutoX509 certificate = ClientCertificateTesting::IssueClientCertificate(
            certificateKey ? certificateKey : key, fields);
        WriteAt(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE,
                ClientCertificateTesting::PEM(certificate.Get()));
        WriteAt(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE,
                Testing::ReadTestCAFile(fields.issuer + ".pem"));
        WriteAt(cRESERVED_CLIENT_KEYSTORAGE_KEY, KeyPEM(key));
    }

    void WriteAt(const UStringRef<UTF8>& name, const std::string& text) const {
        std::ofstream(Stored(name), std::ios::binary) << text;
    }

    FileLocation Masthead() const { return Location(services.masthead); }
    FileLocation KeyStorage() const { return Location(services.keyStorage); }

    Testing::TemporaryFolder folder;
    TestServices services;
};

} // namespace ClientAuthTesting
