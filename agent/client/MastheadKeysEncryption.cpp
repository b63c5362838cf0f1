// The command line's masthead-derived key encryption over the protected secrets.
#include "agent/client/MastheadKeysEncryption.h"

#include "agent/main/commands/MastheadDerivedKeysEncryptor.h"
#include "agent/secrets/MastheadDerivedKeysEncryptor.h"

namespace {

class SecretsMastheadKeys : public ::MastheadDerivedKeysEncryptor {
public:
    // The prefix alone tells: a plain enrolment password needs no masthead key, and a masthead
    // without a secure-license signer (which has none) must not fail its enrolment.
    bool IsUStringEncrypted(const FileLocation&, std::string_view text) override {
        return secrets::MastheadDerivedKeysEncryptor::IsUStringEncrypted(std::string(text));
    }
    std::string DecryptUString(const FileLocation& masthead, std::string_view text) override {
        return secrets::MastheadDerivedKeysEncryptor::The(masthead).DecryptUString(
            std::string(text));
    }
    std::string EncryptUString(const FileLocation& masthead, std::string_view text) override {
        return secrets::MastheadDerivedKeysEncryptor::The(masthead).EncryptUString(
            std::string(text));
    }
};

} // namespace

void InstallMastheadKeysEncryption() {
    static SecretsMastheadKeys encryption;
    ::MastheadDerivedKeysEncryptor::Install(&encryption);
}
