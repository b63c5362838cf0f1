// Fuzz target: arbitrary bytes as a stored setting value. Unprotecting gives the value or fails
// with an error: a text without a mark comes back unchanged, and one protected from it reads back
// as the text.
#include "agent/secrets/StoredValueProtection.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::ScratchFolder folder("zel-fuzz-unprotect", "unused");
    static const UnixPlatform::SystemKeyMaterial material(folder.path + "/ZELCommon");
    static const SystemDerivedKeyEncryptor encryptor("16909060", std::string(36, 'k'), "host-a");
    static const textobfuscator::SystemTextObfuscator protection(
        []() -> const SystemDerivedKeyEncryptor& { return encryptor; }, material);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int status = textobfuscator::GetObfuscationStatus(text);
    try {
        const std::string plain = protection.Unobfuscate(text);
        if (status == 0) Fuzz::Require(plain == text);
    } catch (const DebuggableException&) {
        Fuzz::Require(status != 0);
    }
    if (status == 0) {
        const std::string stored = protection.Obfuscate(text);
        Fuzz::Require(textobfuscator::IsAES1Encrypted(stored));
        Fuzz::Require(protection.Unobfuscate(stored) == text);
    }
    return 0;
}
