// Fuzz target: arbitrary bytes as a text to decrypt with the masthead-derived key of a masthead
// signed through the test CA's secure-license owner. A text without "+ZEL+" is refused as such;
// any other either decrypts or fails with an error, and what it decrypts to encrypts to a text
// that decrypts to the same.
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/envelopes/utility/SignedFiles.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/crypto/utility/PEMStrings.h"
#include "agent/secrets/MastheadDerivedKeysEncryptor.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadCAFile(const std::string& name) {
    std::ifstream in(std::string(ZEL_FUZZ_TEST_CA_DIR) + "/" + name, std::ios::binary);
    Fuzz::Require(static_cast<bool>(in));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

FileLocation At(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

// A masthead of the action site signed by the secure-license owner, made once.
std::string SignedMasthead() {
    const Fuzz::ScratchFolder folder("zel-fuzz-masthead", "entity");
    {
        std::ofstream entity(folder.file, std::ios::binary);
        entity << "Content-Type: multipart/related; type=\"application/x-Dravin-Site-Masthead\"; "
                  "boundary=\"PARTS\"\n"
                  "x-dravin-site-gather-url: http://127.0.0.1:52311/sites/actionsite\n"
                  "x-dravin-site-registration-url: "
                  "http://127.0.0.1:52311/cgi-bin/vavoravozovu/clientregister.exe\n"
                  "x-dravin-site-name: actionsite\n"
                  "organization: ZEL Test Organization\n\n"
                  "--PARTS\nContent-Type: text/plain\n\nThe description.\n--PARTS--\n";
    }
    const AutoX509 owner = ReadX509String(ReadCAFile("secure-owner.pem"));
    const AutoEVP_PKEY key = ReadPrivateKeyString(ConstData(ReadCAFile("secure-owner.key")));
    AutoX509Stack extra = CreateX509Stack();
    const AutoX509 registrar = ReadX509String(ReadCAFile("secure-registrar.pem"));
    AddOrReplaceCertificate(extra, registrar.Get());
    const std::string out = folder.path + "/masthead";
    OpenSSLUtility::SignTextFile(At(folder.file), At(out),
                                 {{owner.Get(), HashAlgorithmSet{nidSHA256}}}, key.Get(),
                                 extra.Get(), nullptr, false);
    std::ifstream in(out, std::ios::binary);
    std::string masthead(std::istreambuf_iterator<char>(in), {});
    ::unlink(out.c_str());
    return masthead;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const secrets::MastheadDerivedKeysEncryptor& encryptor = *[] {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        return &secrets::MastheadDerivedKeysEncryptor::The(SignedMasthead());
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string plain;
    try {
        plain = encryptor.DecryptUString(text);
    } catch (const NotEncryptedWithMastheadDerivedKeys&) {
        Fuzz::Require(!secrets::MastheadDerivedKeysEncryptor::IsUStringEncrypted(text));
        Crypto().ERR_clear_error();
        return 0;
    } catch (const DebuggableException&) {
        Fuzz::Require(secrets::MastheadDerivedKeysEncryptor::IsUStringEncrypted(text));
        Crypto().ERR_clear_error();
        return 0;
    }
    Fuzz::Require(encryptor.DecryptUString(encryptor.EncryptUString(plain)) == plain);
    return 0;
}
