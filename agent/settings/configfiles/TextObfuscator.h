// The protection of stored secret values (textobfuscator). The protection itself, with its keys,
// initialisation-vector history and salt files, lies in the crypto layer above the settings; it
// implements TextObfuscator and installs it at start-up. The settings layer calls only the free
// functions below, which behave safely while nothing is installed: no secret is stored (Obfuscate
// throws), no protected value is handed out as plain text (Unobfuscate gives the empty text), and
// re-protection, purging and permission repair do nothing.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

namespace textobfuscator {

class TextObfuscator {
public:
    virtual ~TextObfuscator() = default;

    // The protected form of a setting value; text already protected comes back unchanged.
    virtual AutoUString<UTF8> Obfuscate(const UStringRef<UTF8>& text) const = 0;
    // The plain text of a protected value; a value without a protection mark comes back as is.
    virtual AutoUString<UTF8> Unobfuscate(const UStringRef<UTF8>& text) const = 0;
    // The empty text when the stored text's protection is current (or the text is unprotected),
    // otherwise the text protected again with the current method.
    virtual AutoUString<UTF8> CheckAndUpgradeObfuscation(const UStringRef<UTF8>& text) const = 0;
    // Removes old entries of the initialisation-vector history.
    virtual void PurgeIVHistory() const = 0;
    // Repair the permissions of the salt files and of the history files.
    virtual void FixPermissionOfSaltFiles() const = 0;
    virtual void FixPermissionOfIVHistoryFiles() const = 0;
};

// Installs `obfuscator` (not owned; null removes it). For start-up, before other threads use the
// settings; tests install a double.
void InstallTextObfuscator(const TextObfuscator* obfuscator);
bool TextObfuscatorInstalled();

// A secret value was to be protected while no protection was installed.
class NoTextObfuscator : public DebuggableException {};

// Through the installed protection, whose exceptions pass on. Obfuscate throws NoTextObfuscator
// without one; Unobfuscate and CheckAndUpgradeObfuscation then give the empty text.
AutoUString<UTF8> Obfuscate(const UStringRef<UTF8>& text);
AutoUString<UTF8> Unobfuscate(const UStringRef<UTF8>& text);
AutoUString<UTF8> CheckAndUpgradeObfuscation(const UStringRef<UTF8>& text);
// Through the installed PasswordReencryptor (PasswordReencryption.h); the empty text without one.
AutoUString<UTF8> CheckAndReencryptPassword(const UStringRef<UTF8>& text);

} // namespace textobfuscator

// Through the installed protection; nothing without one.
void PurgeIVHistory();
void FixPermissionOfSaltFiles();
void FixPermissionOfIVHistoryFiles();
