// The table of obfuscated settings and their password-file key names.
#include "agent/settings/configfiles/ClientObfSettingMapping.h"

#include "agent/settings/configfiles/ConfigDictionary.h"
#include "agent/settings/configfiles/SettingsText.h"

ClientObfSettingMapping& ClientObfSettingMapping::The() {
    static ClientObfSettingMapping mapping;
    return mapping;
}

ClientObfSettingMapping::ClientObfSettingMapping() {
    // The rows differ in how the key name is made; each holds exactly as listed.
    static const char* const rows[][2] = {
        {"_ZELServer_Database_Password", "ZELServer_Database_Password"},
        {"_Quennet_ClientRegister_ProxyPass", "Proxy_Password"},
        {"_ZELRelay_Comm_KeyExchangePassword", "ZELRelay_Comm_KeyExchangePassword"},
        {"_ZELRelay_Comm_ClientCertUpdatePassword", "ZELRelay_Comm_ClientCertUpdatePassword"},
        {"_ZELClient_Comm_ProxyPass", "ZELClient_Comm_ProxyPass"},
        {"_ZELRelay_Diagnostics_Password", "ZELRelay_Diagnostics_Password"},
        {"_ZELClient_SecureRegistration", "_ZELClient_SecureRegistration"},
        {"EmailServerPassword", "EmailServerPassword"},
        {"EmailServerClientID", "EmailServerClientID"},
        {"EmailServerTenantID", "EmailServerTenantID"},
        {"EmailServerClientSecret", "EmailServerClientSecret"},
        {"EmailServerAccessToken", "EmailServerAccessToken"},
        {"EmailServerRefreshToken", "EmailServerRefreshToken"},
        {"EmailServerTokenAuthorizationURI", "EmailServerTokenAuthorizationURI"},
    };
    for (const auto& row : rows)
        mapping_.emplace(AsciiLowered(row[0]), row[1]);
}

bool ClientObfSettingMapping::DoesRequireObfuscation(const UStringRef<UTF8>& name) const {
    return mapping_.contains(AsciiLowered(UTF8ToStd(name)));
}

UStringRef<UTF8> ClientObfSettingMapping::GetObfKeyName(const UStringRef<UTF8>& name) const {
    const auto found = mapping_.find(AsciiLowered(UTF8ToStd(name)));
    return found == mapping_.end() ? UStringRef<UTF8>() : StdToUTF8Ref(found->second);
}
