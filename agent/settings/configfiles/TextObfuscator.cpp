// The installed protection of stored secret values and the safe answers without one.
#include "agent/settings/configfiles/TextObfuscator.h"

#include "agent/settings/configfiles/PasswordReencryption.h"

#include <atomic>

namespace textobfuscator {
namespace {

std::atomic<const TextObfuscator*> installed{nullptr};
std::atomic<const PasswordReencryptor*> installedReencryptor{nullptr};

const TextObfuscator* Installed() {
    return installed;
}

} // namespace

void InstallTextObfuscator(const TextObfuscator* obfuscator) {
    installed = obfuscator;
}

bool TextObfuscatorInstalled() {
    return Installed() != nullptr;
}

AutoUString<UTF8> Obfuscate(const UStringRef<UTF8>& text) {
    const TextObfuscator* obfuscator = installed;
    if (!obfuscator) throw NoTextObfuscator();
    return obfuscator->Obfuscate(text);
}

AutoUString<UTF8> Unobfuscate(const UStringRef<UTF8>& text) {
    const TextObfuscator* obfuscator = installed;
    return obfuscator ? obfuscator->Unobfuscate(text) : AutoUString<UTF8>();
}

AutoUString<UTF8> CheckAndUpgradeObfuscation(const UStringRef<UTF8>& text) {
    const TextObfuscator* obfuscator = installed;
    return obfuscator ? obfuscator->CheckAndUpgradeObfuscation(text) : AutoUString<UTF8>();
}

void InstallPasswordReencryptor(const PasswordReencryptor* reencryptor) {
    installedReencryptor = reencryptor;
}

bool PasswordReencryptorInstalled() {
    return installedReencryptor.load() != nullptr;
}

AutoUString<UTF8> CheckAndReencryptPassword(const UStringRef<UTF8>& text) {
    const PasswordReencryptor* reencryptor = installedReencryptor;
    return reencryptor ? reencryptor->CheckAndReencryptPassword(text) : AutoUString<UTF8>();
}

} // namespace textobfuscator

void PurgeIVHistory() {
    if (const auto* obfuscator = textobfuscator::Installed()) obfuscator->PurgeIVHistory();
}

void FixPermissionOfSaltFiles() {
    if (const auto* obfuscator = textobfuscator::Installed())
        obfuscator->FixPermissionOfSaltFiles();
}

void FixPermissionOfIVHistoryFiles() {
    if (const auto* obfuscator = textobfuscator::Installed())
        obfuscator->FixPermissionOfIVHistoryFiles();
}
