// The protection of secret setting values: "{aes,1}" followed by the value encrypted with the
// computer-bound key (SystemDerivedKeyEncryptor), and the legacy "{obf}" followed by the value in
// Base64, still read and upgraded but never written. A mark counts only at the start of a text,
// so a plain value that holds one elsewhere is protected like any other.
#pragma once

#include "agent/secrets/SystemDerivedKeyEncryptor.h"
#include "agent/settings/configfiles/PasswordReencryption.h"
#include "agent/settings/configfiles/TextObfuscator.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <functional>
#include <string>

namespace textobfuscator {

// A legacy-protected text was to be protected again.
class LegacyObfuscationException : public ExceptionPL {
public:
    LegacyObfuscationException();
};

// A text in the current form that does not decrypt here was to be protected: a plain value that
// begins with the mark, or a value protected on another computer.
class UndecryptableProtectedValueException : public ExceptionPL {
public:
    UndecryptableProtectedValueException();
};

// 0 for an unprotected text, 1 for the current form, 2 for the legacy one.
using ObfuscationStatus = int;

bool IsAES1Encrypted(const std::string& text);
bool IsOBFObfuscated(const std::string& text);
ObfuscationStatus GetObfuscationStatus(const std::string& text);
bool IsObfuscated(const std::string& text);
std::string OBFObfuscate(const std::string& text);
std::string OBFUnobfuscate(const std::string& text);
// The legacy form decoded; any other text unchanged.
std::string LegacyUnobfuscate(const std::string& text);
// Decrypts with the given key, letting its failures pass.
std::string AES1Decrypt(const std::string& text, const SymmetricKeyAndIV& keyAndIV);

// The installed protection, over the process-wide encryptor and key material, or those given.
class SystemTextObfuscator : public TextObfuscator, public PasswordReencryptor {
public:
    using EncryptorSource = std::function<const SystemDerivedKeyEncryptor&()>;

    SystemTextObfuscator();
    SystemTextObfuscator(EncryptorSource encryptor,
                         const UnixPlatform::SystemKeyMaterial& material);

    std::string AES1Encrypt(const std::string& text) const;
    // Any failure becomes ExceptionPL "Unable to decrypt {aes,1} encrypted string".
    std::string AES1Decrypt(const std::string& text) const;
    // Throws LegacyObfuscationException for a legacy text; a current one comes back unchanged
    // when it decrypts here, else UndecryptableProtectedValueException.
    std::string Obfuscate(const std::string& text) const;
    std::string Unobfuscate(const std::string& text) const;
    // The current form of a legacy text; empty for any other.
    std::string CheckAndUpgradeObfuscation(const std::string& text) const;
    // A current-form text that only an earlier computer name's key opens, protected afresh
    // under the present key; empty otherwise.
    std::string CheckAndReencryptPassword(const std::string& text) const;

    AutoUString<UTF8> Obfuscate(const UStringRef<UTF8>& text) const override;
    AutoUString<UTF8> Unobfuscate(const UStringRef<UTF8>& text) const override;
    AutoUString<UTF8> CheckAndUpgradeObfuscation(const UStringRef<UTF8>& text) const override;
    AutoUString<UTF8> CheckAndReencryptPassword(const UStringRef<UTF8>& text) const override;
    void PurgeIVHistory() const override;
    void FixPermissionOfSaltFiles() const override;
    void FixPermissionOfIVHistoryFiles() const override;

private:
    // Throws UndecryptableProtectedValueException unless the current-form `text` decrypts here.
    void RequireDecryptable(const std::string& text) const;

    EncryptorSource encryptor_;
    const UnixPlatform::SystemKeyMaterial* material_;
};

// Installs the process's protection as the settings layer's TextObfuscator and
// PasswordReencryptor; the key itself is set up on first use.
void InstallStoredValueProtection();

} // namespace textobfuscator
