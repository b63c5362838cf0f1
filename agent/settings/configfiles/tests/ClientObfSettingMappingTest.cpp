// The table of settings whose values are kept in the password file.
#include "agent/settings/configfiles/ClientObfSettingMapping.h"

#include "agent/settings/configfiles/SettingsText.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

using namespace std::string_literals;

std::string KeyNameOf(const std::string& name) {
    return UTF8ToStd(ClientObfSettingMapping::The().GetObfKeyName(StdToUTF8Ref(name)));
}
bool Requires(const std::string& name) {
    return ClientObfSettingMapping::The().DoesRequireObfuscation(StdToUTF8Ref(name));
}

// Each name requires obfuscation and is stored under its key name.
void ExpectKeyNames(std::initializer_list<std::pair<const char*, const char*>> rows) {
    for (const auto& [name, key] : rows) {
        EXPECT_TRUE(Requires(name)) << name;
        EXPECT_EQ(KeyNameOf(name), key) << name;
    }
}

TEST(ClientObfSettingMapping, ListedNamesMapToTheirKeyNames) {
    ExpectKeyNames({
        {"_ZELServer_Database_Password", "ZELServer_Database_Password"},
        {"_Quennet_ClientRegister_ProxyPass", "Proxy_Password"},
        {"_ZELClient_Comm_ProxyPass", "ZELClient_Comm_ProxyPass"},
        {"_ZELClient_SecureRegistration", "_ZELClient_SecureRegistration"},
        {"EmailServerTokenAuthorizationURI", "EmailServerTokenAuthorizationURI"},
    });
}

// The configuration files match names without ASCII case, so a case variant of a secret's name
// addresses the secret's own section: it is the secret too.
TEST(ClientObfSettingMapping, NamesMatchWithoutAsciiCase) {
    ExpectKeyNames({
        {"_zelclient_comm_proxypass", "ZELClient_Comm_ProxyPass"},
        {"EMAILSERVERPASSWORD", "EmailServerPassword"},
        {"emailserverpassword", "EmailServerPassword"},
        {"_quennet_clientregister_proxypass", "Proxy_Password"},
        {"_zelCLIENT_SecureRegistration", "_ZELClient_SecureRegistration"},
    });
    // Only ASCII letters fold: other bytes match only themselves.
    EXPECT_FALSE(Requires("EmailServerPassw\xC3\xB6rd"));
    EXPECT_FALSE(Requires("EmailServerPassword\x80"));
    EXPECT_FALSE(Requires("EmailServer\xD0\xA0"
                          "assword")); // a Cyrillic capital Er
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
