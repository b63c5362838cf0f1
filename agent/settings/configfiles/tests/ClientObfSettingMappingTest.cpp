// The table of settings whose values are kept in the password file.
#include "agent/settings/configfiles/ClientObfSettingMapping.h"

#include "agent/settings/configfiles/SettingsText.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

std::string KeyNameOf(const std::string& name) {
    return UTF8ToStd(ClientObfSettingMapping::The().GetObfKeyName(StdToUTF8Ref(name)));
}
bool Requires(const std::string& name) {
    return ClientObfSettingMapping::The().DoesRequireObfuscation(StdToUTF8Ref(name));
}

TEST(ClientObfSettingMapping, ListedNamesMapToTheirKeyNames) {
    const std::pair<const char*, const char*> rows[] = {
        {"_ZELServer_Database_Password", "ZELServer_Database_Password"},
        {"_Quennet_ClientRegister_ProxyPass", "Proxy_Password"},
        {"_ZELClient_Comm_ProxyPass", "ZELClient_Comm_ProxyPass"},
        {"_ZELClient_SecureRegistration", "_ZELClient_SecureRegistration"},
        {"EmailServerTokenAuthorizationURI", "EmailServerTokenAuthorizationURI"},
    };
    for (const auto& [name, key] : rows) {
        EXPECT_TRUE(Requires(name)) << name;
        EXPECT_EQ(KeyNameOf(name), key) << name;
    }
}

// The configuration files match names without ASCII case, so a case variant of a secret's name
// addresses the secret's own section: it is the secret too.
TEST(ClientObfSettingMapping, NamesMatchWithoutAsciiCase) {
    const std::pair<const char*, const char*> rows[] = {
        {"_zelclient_comm_proxypass", "ZELClient_Comm_ProxyPass"},
        {"EMAILSERVERPASSWORD", "EmailServerPassword"},
        {"emailserverpassword", "EmailServerPassword"},
        {"_quennet_clientregister_proxypass", "Proxy_Password"},
        {"_zelCLIENT_SecureRegistration", "_ZELClient_SecureRegistration"},
    };
    for (const auto& [name, key] : rows) {
        EXPECT_TRUE(Requires(name)) << name;
        EXPECT_EQ(KeyNameOf(name), key) << name;
    }
    // Only ASCII letters fold: a byte that merely looks alike does not match.
    EXPECT_FALSE(Requires("EmailServerPasswÃ¶rd"));
    EXPECT_FALSE(Requires("EmailServerPassword"));
}

TEST(ClientObfSettingMapping, OtherNamesMatchNothing) {
    for (const std::string& name :
         {"ZELClient_Comm_ProxyPass"s, "EmailServerPasswords"s, "EmailServerPassword "s,
          "EmailServerPassword\0"s, ""s, "_ZELClient_Comm_ProxyPas"s}) {
        EXPECT_FALSE(Requires(name)) << name;
        EXPECT_EQ(KeyNameOf(name), "") << name;
        EXPECT_FALSE(Requires(name)) << name;
    }
}

} // namespace
