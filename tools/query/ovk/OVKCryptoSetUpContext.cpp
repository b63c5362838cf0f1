// The crypto set-up context of ovk.
#include "tools/query/ovk/OVKCryptoSetUpContext.h"

#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/settings/NamedSettingStores.h"
#include "foundation/platformhelpers/StoragePath.h"

#include <algorithm>
#include <string>

namespace {

bool EqualsIgnoringASCIICase(std::string_view text, std::string_view lowerCaseWord) {
    return std::equal(text.begin(), text.end(), lowerCaseWord.begin(), lowerCaseWord.end(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

} // namespace

FipsModeConfiguration FipsModeConfigurationOfSetting(const std::string_view* setting) {
    if (setting && EqualsIgnoringASCIICase(*setting, "required")) return FipsEnabledBySetting;
    if (setting && EqualsIgnoringASCIICase(*setting, "none")) return FipsDisabledBySetting;
    return FipsDisabledByDefault;
}

FipsModeConfiguration OVKCryptoSetUpContext::ClientFipsModeConfiguration(const FileLocation&) {
    bool found = false;
    const AutoUString<UTF8> value =
        ZELClientSettingStore().GetString(U8("_ZELClient_Cryptography_FipsMode"), found);
    const UStringRef<UTF8> bytes = value.Ref();
    const std::string_view text(reinterpret_cast<const char*>(bytes.begin()), bytes.SizeInUnits());
    return FipsModeConfigurationOfSetting(found ? &text : nullptr);
}

void OVKCryptoSetUpContext::SetEvalFipsContext(bool desired, const char* status) {
    ::SetEvalFipsContext(desired, status);
}

std::optional<FileLocation> OVKCryptoSetUpContext::ExecutableLocation() {
    const FileLocation& location = StoragePath::GetExecutableLocation();
    if (location.IsEmpty()) return std::nullopt;
    return location;
}
