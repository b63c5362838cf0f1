// Protected setting values.
#include "agent/secrets/StoredValueProtection.h"

#include "foundation/formats/base64/Base64.h"

namespace textobfuscator {

namespace {

const std::string cPrefix = "{obf}";
const std::string systemEncryptionPrefixVersion1 = "{aes,1}";

std::string Str(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

AutoUString<UTF8> Auto(const std::string& text) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    return MakeUString(UStringRef<UTF8>(begin, begin + text.size()));
}

std::string WithoutMark(const std::string& text, std::size_t mark) {
    return text.size() < mark ? std::string() : text.substr(mark);
}

} // namespace

LegacyObfuscationException::LegacyObfuscationException()
    : ExceptionPL(U8("Impossible to obfuscate legacy obfusctaed password")) {}

UndecryptableProtectedValueException::UndecryptableProtectedValueException()
    : ExceptionPL(U8("Impossible to store a value in the {aes,1} form that does not decrypt on "
                     "this computer")) {}

bool IsAES1Encrypted(const std::string& text) {
    return text.starts_with(systemEncryptionPrefixVersion1);
}

bool IsOBFObfuscated(const std::string& text) {
    return text.starts_with(cPrefix);
}

ObfuscationStatus GetObfuscationStatus(const std::string& text) {
    if (IsAES1Encrypted(text)) return 1;
    if (IsOBFObfuscated(text)) return 2;
    return 0;
}

bool IsObfuscated(const std::string& text) {
    return GetObfuscationStatus(text) != 0;
}

std::string OBFObfuscate(const std::string& text) {
    return cPrefix + Base64Encode(ConstData(text.data(), text.size()));
}

std::string OBFUnobfuscate(const std::string& text) {
    const std::string rest = WithoutMark(text, cPrefix.size());
    const std::vector<unsigned char> bytes = Base64Decode(ConstData(rest.data(), rest.size()));
    return std::string(bytes.begin(), bytes.end());
}

std::string LegacyUnobfuscate(const std::string& text) {
    return IsOBFObfuscated(text) ? OBFUnobfuscate(text) : text;
}

std::string AES1Decrypt(const std::string& text, const SymmetricKeyAndIV& keyAndIV) {
    return SystemDerivedKeyEncryptor::DecryptUString(
        WithoutMark(text, systemEncryptionPrefixVersion1.size()), keyAndIV);
}

SystemTextObfuscator::SystemTextObfuscator()
    : SystemTextObfuscator(
          []() -> const SystemDerivedKeyEncryptor& { return SystemDerivedKeyEncryptor::The(); },
          UnixPlatform::TheSystemKeyMaterial()) {}

SystemTextObfuscator::SystemTextObfuscator(EncryptorSource encryptor,
                                           const UnixPlatform::SystemKeyMaterial& material)
    : encryptor_(std::move(encryptor)), material_(&material) {}

std::string SystemTextObfuscator::AES1Encrypt(const std::string& text) const {
    return systemEncryptionPrefixVersion1 + encryptor_().EncryptUString(text);
}

std::string SystemTextObfuscator::AES1Decrypt(const std::string& text) const {
    try {
        return encryptor_().DecryptUString(
            WithoutMark(text, systemEncryptionPrefixVersion1.size()));
    } catch (...) {
        throw ExceptionPL(U8("Unable to decrypt {aes,1} encrypted string"));
    }
}

void SystemTextObfuscator::RequireDecryptable(const std::string& text) const {
    try {
        AES1Decrypt(text);
    } catch (const ExceptionPL&) {
        throw UndecryptableProtectedValueException();
    }
}

std::string SystemTextObfuscator::Obfuscate(const std::string& text) const {
    switch (GetObfuscationStatus(text)) {
    case 2:
        throw LegacyObfuscationException();
    case 1:
        // Taken as it stands only when it is what this computer protected: a plain value that
        // merely begins with the mark would be stored in clear and never read back.
        RequireDecryptable(text);
        return text;
    default:
        return AES1Encrypt(text);
    }
}

std::string SystemTextObfuscator::Unobfuscate(const std::string& text) const {
    switch (GetObfuscationStatus(text)) {
    case 1:
        return AES1Decrypt(text);
    case 2:
        return OBFUnobfuscate(text);
    default:
        return text;
    }
}

std::string SystemTextObfuscator::CheckAndUpgradeObfuscation(const std::string& text) const {
    if (GetObfuscationStatus(text) < 2) return std::string();
    return AES1Encrypt(OBFUnobfuscate(text));
}

std::string SystemTextObfuscator::CheckAndReencryptPassword(const std::string& text) const {
    if (!IsAES1Encrypted(text)) return std::string();
    const SystemDerivedKeyEncryptor& present = encryptor_();
    try {
        textobfuscator::AES1Decrypt(text, present.KeyAndIV());
        return std::string();
    } catch (...) {
    }
    for (const IVHistory& entry : material_->GetIVHistory()) {
        try {
            const SystemDerivedKeyEncryptor earlier(*material_, entry.name);
            const std::string plain = textobfuscator::AES1Decrypt(text, earlier.KeyAndIV());
            return systemEncryptionPrefixVersion1 +
                   SystemDerivedKeyEncryptor::EncryptUString(plain, present.KeyAndIV());
        } catch (...) {
        }
    }
    return std::string();
}

AutoUString<UTF8> SystemTextObfuscator::Obfuscate(const UStringRef<UTF8>& text) const {
    return Auto(Obfuscate(Str(text)));
}

AutoUString<UTF8> SystemTextObfuscator::Unobfuscate(const UStringRef<UTF8>& text) const {
    return Auto(Unobfuscate(Str(text)));
}

AutoUString<UTF8>
SystemTextObfuscator::CheckAndUpgradeObfuscation(const UStringRef<UTF8>& text) const {
    return Auto(CheckAndUpgradeObfuscation(Str(text)));
}

AutoUString<UTF8>
SystemTextObfuscator::CheckAndReencryptPassword(const UStringRef<UTF8>& text) const {
    return Auto(CheckAndReencryptPassword(Str(text)));
}

void SystemTextObfuscator::PurgeIVHistory() const {
    material_->PurgeIVHistory(UnixPlatform::PresentComputerName(),
                              UnixPlatform::GetSystemDerivedComponentName());
}

void SystemTextObfuscator::FixPermissionOfSaltFiles() const {
    material_->FixPermissionOfSaltFiles();
}

void SystemTextObfuscator::FixPermissionOfIVHistoryFiles() const {
    material_->FixPermissionOfIVHistoryFiles();
}

void InstallStoredValueProtection() {
    static const SystemTextObfuscator protection;
    InstallTextObfuscator(&protection);
    InstallPasswordReencryptor(&protection);
}

} // namespace textobfuscator
