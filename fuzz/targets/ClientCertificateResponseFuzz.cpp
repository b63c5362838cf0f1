// Fuzz target: arbitrary bytes as a relay's answer to a key exchange or update, taken apart and
// installed by ExtractAndVerifyCertificates over stored credentials of computer 12345. The first
// byte chooses the kind (bit 0: a new key, the key exchange; else the update); in the rest the
// tokens "@NEW@", "@OLD@", "@OTHER@" and "@CA@" stand for certificates issued when the target
// starts: for the new key, for the stored key, for another computer, and the issuing authority.
// Nothing is installed unless both certificates check: after a failure every stored file is as
// it was, and after a success the installed credentials load.
//
// The test CA of the build (ZEL_FUZZ_CA_DIR) signs the masthead and issues the certificates.
#include "agent/clientauth/ClientAuthenticationServices.h"
#include "agent/clientauth/ClientCertificateAuthentication.h"
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/envelopes/signing/PKCS7Signer.h"
#include "agent/crypto/keys/SecurePrivateKeyFiles.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/streams/StringReceiver.h"
#include "fuzz/targets/FuzzSupport.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

constexpr std::uint64_t computerId = 12345;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    Fuzz::Require(static_cast<bool>(out));
}

FileLocation Location(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

std::string CAFile(const std::string& name) {
    return ReadAll(std::string(ZEL_FUZZ_CA_DIR) + "/" + name);
}

AutoX509 CACertificate(const std::string& role) {
    return ReadX509File(Location(std::string(ZEL_FUZZ_CA_DIR) + "/" + role + ".pem"));
}

AutoEVP_PKEY CAKey(const std::string& role) {
    const std::string pem = CAFile(role + ".key");
    AutoBIO bio = NewBIO(ConstData(std::string_view(pem)));
    return ReadPrivateKey(bio.Get(), ConstData());
}

std::string PEMOf(X509* certificate) {
    std::string text;
    StringReceiver receiver(text);
    AutoBIO bio = NewWritingBIO(receiver);
    PEMWriteX509(bio.Get(), certificate);
    return text;
}

std::string KeyPEM(EVP_PKEY* key) {
    std::string text;
    StringReceiver receiver(text);
    AutoBIO bio = NewWritingBIO(receiver);
    WritePrivateKey(bio.Get(), key, nullptr, U8(""));
    return text;
}

// A client certificate for `id` and `key`, issued by the client authority for a year.
std::string Issue(EVP_PKEY* key, std::uint64_t id) {
    const AutoX509 authority = CACertificate("client-ca");
    const AutoEVP_PKEY authorityKey = CAKey("client-ca");
    AutoX509 certificate = CreateX509();
    SetVersion(certificate.Get(), 2);
    SetSerialNumber(certificate.Get(), NewASN1Integer(static_cast<long>(id)).Get());
    AutoX509_NAME subject = CreateX509_NAME();
    AddEntry(subject.Get(), 173, AsciiText("ComputerID:" + std::to_string(id)), 0);
    SetSubjectName(certificate.Get(), subject.Get());
    SetIssuerName(certificate.Get(), Crypto().X509_get_subject_name(authority.Get()));
    SetNotBefore(certificate.Get(), NewASN1UTCTime(-3600).Get());
    SetNotAfter(certificate.Get(), NewASN1UTCTime(365L * 86400).Get());
    SetPublicKey(certificate.Get(), key);
    Sign(certificate.Get(), authorityKey.Get(), Crypto().EVP_sha256());
    return PEMOf(certificate.Get());
}

// The action site's masthead, signed by the owner with the registrar carried.
std::string Masthead() {
    const std::string entity =
        "Content-Type: multipart/related; type=\"application/x-Dravin-Site-Masthead\"; "
        "boundary=\"PARTS\"\r\n"
        "x-dravin-site-gather-url: "
        "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite\r\n"
        "x-dravin-site-name: actionsite\r\norganization: ZEL Test Organization\r\n\r\n"
        "--PARTS\r\nContent-Type: text/plain\r\n\r\nA site.\r\n--PARTS--\r\n";
    const AutoX509 owner = CACertificate("owner");
    const AutoEVP_PKEY ownerKey = CAKey("owner");
    AutoX509Stack registrar = CreateX509Stack();
    PushX509(registrar, CACertificate("registrar").Get());
    std::string document;
    StringReceiver output(document);
    PKCS7Signer signer;
    StartReceiveAndEnd(signer(output, owner.Get(), ownerKey.Get(), U8("sha256"), registrar.Get()),
                       ConstData(std::string_view(entity)));
    return document;
}

class FuzzServices : public ClientAuthenticationServices {
public:
    bool AuthenticationRequired() override { return false; }
    bool ForceHttpsOnRelay() override { return false; }
    bool ControlledThroughLocalRelay() override { return false; }
    FileLocation ActionMasthead() override { return Location(masthead); }
    FileLocation ActionMastheadBackup() override { return Location(masthead + ".bak"); }
    FileLocation KeyStorage() override { return Location(keyStorage); }
    bool StopRequested() override { return false; }
    void StopForFatalCommunicationError() override {}
    void LogEntry(std::string_view) override {}
    // The fuzzed answer is read from its file: nothing is fetched, the host name is the machine's
    // and the files are moved as the agent moves them.
    std::string HostName() override { return ClientAuthenticationOperations::HostName(); }
    TransportStatus Transfer(const URL&, const FileLocation&, const FileLocation&, HeaderHandler&,
                             AuthenticationHandler&) override {
        return TransportStatus();
    }
    void MoveFile(const FileLocation& from, const FileLocation& to) override {
        ClientAuthenticationOperations::MoveFile(from, to);
    }
    std::string masthead, keyStorage;
};

struct Scene {
    Scene() : folder("zel-fuzz-clientcert", "actionsite.azqm") {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        services.masthead = folder.file;
        services.keyStorage = folder.path + "/KeyStorage";
        WriteAll(folder.file, Masthead());
        ::mkdir(services.keyStorage.c_str(), 0700);
        SetClientAuthenticationServices(&services);
        const AutoEVP_PKEY oldKey = CreatePrivateKey(2048);
        const AutoEVP_PKEY newKey = CreatePrivateKey(2048);
        tokens = {{"@NEW@", Issue(newKey.Get(), computerId)},
                  {"@OLD@", Issue(oldKey.Get(), computerId)},
                  {"@OTHER@", Issue(newKey.Get(), computerId + 1)},
                  {"@CA@", CAFile("client-ca.pem")}};
        stored = {{"__ClientKey.pvk", KeyPEM(oldKey.Get())},
                  {"__ClientCertificate.crt", tokens["@OLD@"]},
                  {"__ClientCACertificate.crt", tokens["@CA@"]},
                  {"__ClientKey.pvk.tmp", KeyPEM(newKey.Get())}};
    }
    ~Scene() { SetClientAuthenticationServices(nullptr); }

    std::string Path(const std::string& name) const { return services.keyStorage + "/" + name; }

    // The stored credentials, the new key beside them and nothing else.
    void Reset() const {
        for (const char* name : {"__ClientCertLegacy.crt", "__ClientCACertLegacy.crt",
                                 "__ClientCertificate.crt.tmp", "__ClientCACertificate.crt.tmp"})
            ::unlink(Path(name).c_str());
        for (const auto& [name, text] : stored)
            WriteAll(Path(name), text);
    }

    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const char* name :
             {"__ClientKey.pvk", "__ClientCertificate.crt", "__ClientCACertificate.crt",
              "__ClientCertLegacy.crt", "__ClientCACertLegacy.crt"})
            files[name] = ReadAll(Path(name));
        return files;
    }

    std::string Expand(const std::uint8_t* data, std::size_t size) const {
        std::string text(reinterpret_cast<const char*>(data), size);
        for (const auto& [token, value] : tokens)
            for (std::size_t at = text.find(token); at != std::string::npos;
                 at = text.find(token, at + value.size()))
                text.replace(at, token.size(), value);
        return text;
    }

    Fuzz::ScratchFolder folder;
    FuzzServices services;
    std::map<std::string, std::string> tokens;
    std::map<std::string, std::string> stored;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scene scene;
    if (size == 0) return 0;
    const bool newKey = (data[0] & 1) != 0;
    scene.Reset();
    WriteAll(scene.Path("__certResponse.tmp"), scene.Expand(data + 1, size - 1));
    const std::map<std::string, std::string> before = scene.Files();
    ClientCertificateAuthentication authentication;
    authentication.PrepareTrustedCerts(Location(scene.services.masthead));
    std::uint64_t id = computerId;
    std::string errorText;
    const bool installed = authentication.ExtractAndVerifyCertificates(
        id, Location(scene.services.keyStorage), Location(scene.services.masthead), errorText,
        newKey, true);
    Crypto().ERR_clear_error();
    Fuzz::Require(id == computerId);
    if (!installed) {
        Fuzz::Require(!errorText.empty());
        Fuzz::Require(scene.Files() == before);
        return 0;
    }
    Fuzz::Require(authentication.HaveAuthenticationCertificate());
    const std::map<std::string, std::string> after = scene.Files();
    Fuzz::Require(after.at("__ClientKey.pvk") ==
                  scene.stored.at(newKey ? "__ClientKey.pvk.tmp" : "__ClientKey.pvk"));
    ClientCertificateAuthentication fresh;
    fresh.SetupForClientAuthentication(computerId, Location(scene.services.masthead),
                                       Location(scene.services.keyStorage));
    Fuzz::Require(fresh.HaveAuthenticationCertificate());
    if (!newKey) {
        Fuzz::Require(after.at("__ClientCertLegacy.crt") == before.at("__ClientCertificate.crt"));
        Fuzz::Require(after.at("__ClientCACertLegacy.crt") ==
                      before.at("__ClientCACertificate.crt"));
    }
    return 0;
}
