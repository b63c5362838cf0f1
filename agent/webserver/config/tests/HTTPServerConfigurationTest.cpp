// The server's settings: the built-in defaults, and the agent's options over them read through
// the option cache from a settings file of the test's own, in either locale.
#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/config/HTTPServerConfigurationLoader.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/options/OptionCache.h"
#include "foundation/core/textview/StdTextViews.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string Text(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

std::string Text(const UStringRef<Local8Bit>& text) {
    return std::string(text.begin(), text.SizeInUnits());
}

FileLocation Location(const char* path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

TEST(HTTPServerConfigurationTest, DefaultsAsTheTableGivesThem) {
    HTTPServerConfiguration c;
    c.connectionLogFolder = Location("/tmp/logs");
    c.contentTypeFile = Location("/tmp/ContentTypeHeaders.txt");
    c.SetDefaults();
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.port, 52311u);
    EXPECT_EQ(c.maxConnections, 2048u);
    EXPECT_EQ(Text(c.hostName.Ref()), "");
    EXPECT_EQ(Text(c.bindAddressList.Ref()), "");
    EXPECT_EQ(Text(c.logFile.PathRef()), "/var/log/ZELRelay.log");
    EXPECT_EQ(c.logFileMaxBytes, 52428800u);
    EXPECT_EQ(c.logFileLimit, 10u);
    EXPECT_EQ(c.maxRequestLineLength, 32768u);
    EXPECT_EQ(c.readTimeout.Microseconds(), 60000000);
    EXPECT_EQ(c.writeTimeout.Microseconds(), 300000000);
    EXPECT_EQ(Text(c.documentRoot.PathRef()), "/var/opt/ZELRelay/wwwrootzel");
    EXPECT_EQ(c.throttleKBPS, 0u);
    EXPECT_FALSE(c.useTLS);
    EXPECT_FALSE(c.tls12Only);
    EXPECT_FALSE(c.allowPlainHTTP);
    EXPECT_EQ(Text(c.cipherList.Ref()), "HIGH:!ADH:!AECDH:!kDH:!kECDH:!kRSA:!PSK:!SRP:!SHA1");
    EXPECT_EQ(Text(c.certificateFile.PathRef()), "/var/opt/ZELRelay/certfile.pem");
    EXPECT_EQ(Text(c.privateKeyFile.PathRef()), "/var/opt/ZELRelay/private.key");
    EXPECT_FALSE(c.dynamicThrottleEnabled);
    EXPECT_EQ(c.dynamicThrottleMaxKBPS, 0u);
    EXPECT_EQ(c.dynamicThrottleMinKBPS, 0u);
    EXPECT_EQ(c.dynamicThrottleFraction, 0.0);
    EXPECT_TRUE(c.connectionLogFolder.IsNull());
    EXPECT_EQ(c.connectionLogRetentionDays, 0u);
    EXPECT_TRUE(c.useKeepAlive);
    EXPECT_TRUE(c.serveFiles);
    EXPECT_EQ(c.maxActiveFileDownloads, 0u);
    EXPECT_FALSE(c.extendedSecurityHeaders);
    EXPECT_EQ(Text(c.crossOriginEmbedderPolicy.Ref()), "require-corp");
    EXPECT_EQ(Text(c.crossOriginOpenerPolicy.Ref()), "same-origin");
    EXPECT_EQ(Text(c.crossOriginResourcePolicy.Ref()), "same-origin");
    EXPECT_EQ(Text(c.contentTypeFile.PathRef()), "/tmp/ContentTypeHeaders.txt");
    EXPECT_TRUE(c.requestClientCertificate);
}

TEST(HTTPServerConfigurationTest, DefaultsKeepTheCredentials) {
    HTTPServerConfiguration c;
    c.credentials.certificate = CreateX509();
    X509* held = c.credentials.certificate.Get();
    c.SetDefaults();
    EXPECT_EQ(c.credentials.certificate.Get(), held);
}

class ConfigurationLoaderTest : public ConfigFilesFixture,
                                public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam()));
        Settings({});
        configuration.SetDefaults();
    }

    void Settings(const std::vector<std::pair<std::string, std::string>>& settings) {
        Replace(paths.client, ClientSettingsText(settings));
        SetConfigFileToReparse();
        ReparseConfigFile();
        OptionCache::The().MarkForReload();
    }

    void Load() { ClientHTTPServerConfigurationLoader(U8("ZELClient")).Load(configuration); }

    Testing::ScopedLocale locale;
    HTTPServerConfiguration configuration;
};

TEST_P(ConfigurationLoaderTest, EveryOptionAtItsDefault) {
    Load();
    EXPECT_FALSE(configuration.enabled);
    EXPECT_EQ(configuration.maxConnections, 20u);
    EXPECT_EQ(configuration.maxActiveFileDownloads, 5u);
    EXPECT_EQ(configuration.maxRequestLineLength, 32768u);
    EXPECT_EQ(configuration.readTimeout, TimeInterval::Second() * 60);
    EXPECT_EQ(configuration.writeTimeout, TimeInterval::Second() * 300);
    EXPECT_EQ(configuration.throttleKBPS, 0u);
    EXPECT_TRUE(configuration.useKeepAlive);
    EXPECT_TRUE(configuration.tls12Only);
    EXPECT_FALSE(configuration.useTLS);
    EXPECT_FALSE(configuration.allowPlainHTTP);
    EXPECT_EQ(Text(configuration.hostName.Ref()), "");
    EXPECT_EQ(Text(configuration.bindAddressList.Ref()), "");
    // What the loader does not touch keeps its default.
    EXPECT_EQ(configuration.port, 52311u);
    EXPECT_FALSE(configuration.dynamicThrottleEnabled);
    EXPECT_TRUE(configuration.requestClientCertificate);
}

TEST_P(ConfigurationLoaderTest, ConnectionsAreAtLeastTwiceTheDownloads) {
    const struct {
        const char* connections;
        const char* downloads;
        std::uint32_t maxConnections;
        std::uint32_t maxDownloads;
    } cases[] = {
        {"20", "50", 100, 50}, {"128", "5", 128, 5}, {"1", "1", 2, 1}, {"500", "99", 128, 50}};
    for (const auto& c : cases) {
        Settings({{"_ZELClient_HTTPServer_MaxConnections", c.connections},
                  {"_ZELClient_Vornhive_MaxActiveFileDownloads", c.downloads}});
        Load();
        EXPECT_EQ(configuration.maxConnections, c.maxConnections) << c.connections;
        EXPECT_EQ(configuration.maxActiveFileDownloads, c.maxDownloads) << c.downloads;
    }
}

TEST_P(ConfigurationLoaderTest, EnabledOnlyWhenThePeerCacheIsOnAndNotPassive) {
    const struct {
        const char* enabled;
        const char* passive;
        bool expected;
    } cases[] = {{"0", "0", false}, {"0", "1", false}, {"1", "1", false}, {"1", "0", true}};
    for (const auto& c : cases) {
        Settings({{"_ZELClient_Vornhive_Enabled", c.enabled},
                  {"_ZELClient_Vornhive_IsPassive", c.passive}});
        Load();
        EXPECT_EQ(configuration.enabled, c.expected) << c.enabled << c.passive;
    }
}

TEST_P(ConfigurationLoaderTest, TimeOutsInSecondsWithoutOverflow) {
    Settings({{"_ZELClient_HTTPServer_ReadTimeOut", "0"},
              {"_ZELClient_HTTPServer_WriteTimeOut", "4294967295"}});
    Load();
    EXPECT_EQ(configuration.readTimeout.Microseconds(), 0);
    EXPECT_EQ(configuration.writeTimeout.Microseconds(), 4294967295000000LL);
}

TEST_P(ConfigurationLoaderTest, TextsAndNumbersAreCopiedAndASecondLoadKeepsThePort) {
    const std::string host = "h\xc3\xb4te.example";
    Settings({{"_ZELClient_HTTPServer_HostName", host},
              {"_ZELClient_HTTPServer_BindAddressList", "127.0.0.1; ::1"},
              {"_ZELClient_HTTPServer_MaxRequestLineLength", "4096"},
              {"_ZELClient_HTTPServer_ThrottleKBPS", "100"},
              {"_ZELClient_HTTPServer_UseKeepAlive", "0"}});
    Load();
    configuration.port = 6603;
    Load();
    EXPECT_EQ(configuration.port, 6603u);
    EXPECT_EQ(Text(configuration.hostName.Ref()), host);
    EXPECT_EQ(Text(configuration.bindAddressList.Ref()), "127.0.0.1; ::1");
    EXPECT_EQ(configuration.maxRequestLineLength, 4096u);
    EXPECT_EQ(configuration.throttleKBPS, 100u);
    EXPECT_FALSE(configuration.useKeepAlive);
}

INSTANTIATE_TEST_SUITE_P(Locales, ConfigurationLoaderTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
