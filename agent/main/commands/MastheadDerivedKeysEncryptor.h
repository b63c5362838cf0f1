// MastheadDerivedKeysEncryptor: the encryption of short texts with keys derived from the
// deployment's action-site masthead, used for enrolment passwords and by the "-encrypt" command.
// The encryption itself lies with the crypto envelopes; it installs an implementation at
// start-up. Without one nothing counts as encrypted, and encrypting throws.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <string>
#include <string_view>

class MastheadDerivedKeysEncryptor {
public:
    virtual ~MastheadDerivedKeysEncryptor() = default;

    // Whether `text` is in the encrypted form of the masthead at `masthead`.
    virtual bool IsUStringEncrypted(const FileLocation& masthead, std::string_view text) = 0;
    // The plain text of an encrypted text; throws when it does not decrypt.
    virtual std::string DecryptUString(const FileLocation& masthead, std::string_view text) = 0;
    // The encrypted form of `text`; throws when it cannot be made.
    virtual std::string EncryptUString(const FileLocation& masthead, std::string_view text) = 0;

    // The installed implementation, or null.
    static MastheadDerivedKeysEncryptor* Installed();
    // Installs `encryptor` (not owned; null removes it). For start-up and tests.
    static void Install(MastheadDerivedKeysEncryptor* encryptor);
};

// Encryption was asked for while no implementation is installed.
class NoMastheadDerivedKeysEncryptor : public DebuggableException {
public:
    const char* what() const noexcept override {
        return "no masthead-derived key encryption is available";
    }
};
