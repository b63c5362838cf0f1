// The capability tests over stored versions, and the local-service test.
#include "agent/registration/tests/RegistrationFixture.h"

namespace {

using CapabilityTest = RegistrationFixture;

TEST_F(CapabilityTest, RegisterMe60FromTheVersionAfter346AndNeverWith51Relays) {
    StoreVersions("6.0.0.346", "");
    EXPECT_FALSE(manager.ServerUsesRegisterMe60());
    StoreVersions("6.0.0.347", "");
    EXPECT_TRUE(manager.ServerUsesRegisterMe60());
    RegistrationOptionValues().boolean[20] =
        true; // _ZELClient_RegistrationManager_RegisterWith51Relays
    EXPECT_FALSE(manager.ServerUsesRegisterMe60());
}

TEST_F(CapabilityTest, NoStoredVersion) {
    EXPECT_FALSE(manager.IsActivationsCompatible());
    EXPECT_FALSE(manager.IsArchive64Compatible());
    EXPECT_FALSE(manager.IsSignedReportCompatible());
    EXPECT_FALSE(manager.IsUploadCompatible());
    EXPECT_FALSE(manager.ServerUsesRegisterMe60());
    EXPECT_TRUE(manager.ServerNeedsBrokenUrls());
}

TEST_F(CapabilityTest, ThresholdsOfEachTest) {
    struct Case {
        const char* server;
        const char* relay;
        bool (RegistrationManager::*test)() const;
        bool expected;
    };
    const Case cases[] = {
        {"4.1.3.3", "", &RegistrationManager::IsUploadCompatible, false},
        {"4.1.3.4", "", &RegistrationManager::IsUploadCompatible, true},
        {"6.0.0.165", "", &RegistrationManager::IsActivationsCompatible, true},
        {"6.0.0.164", "", &RegistrationManager::IsActivationsCompatible, false},
        {"5.9", "", &RegistrationManager::ServerNeedsBrokenUrls, true},
        {"6.0.0.0", "", &RegistrationManager::ServerNeedsBrokenUrls, false},
        {"7.1.1.0", "7.1.1.0", &RegistrationManager::IsEncryptionCompatible, true},
        {"7.1.1.0", "7.1.0.9", &RegistrationManager::IsEncryptionCompatible, false},
        {"7.2.0.0", "7.2.0.0", &RegistrationManager::IsDynamicDownloadsCompatible, true},
        {"7.5.0.485", "", &RegistrationManager::IsArchive64Compatible, false},
        {"8.5.595.0", "8.5.595.0", &RegistrationManager::IsAuthenticationCompatible, true},
        {"8.5.595.0", "8.5.594.0", &RegistrationManager::IsAuthenticationCompatible, false},
        {"8.5.594.0", "8.5.595.0", &RegistrationManager::IsAuthenticationCompatible, false},
        {"8.5.595.0", "", &RegistrationManager::IsSignedReportCompatible, true},
        {"8.5.862.0", "8.5.862.0", &RegistrationManager::IsMailboxCompatible, true},
        {"9.1.316.0", "", &RegistrationManager::IsShaNextCompatible, true},
        {"9.1.315.9", "", &RegistrationManager::IsShaNextCompatible, false},
        // Two parts compare over two parts: 9.3 counts as at least 9.3.0.0.
        {"9.3", "9.3.0.0", &RegistrationManager::IsFastEvalCompatible, true},
        {"9.3", "9.2.9.9", &RegistrationManager::IsFastEvalCompatible, false},
        {"9.2", "9.3.0.0", &RegistrationManager::IsFastEvalCompatible, false},
    };
    for (const Case& c : cases) {
        StoreVersions(c.server, c.relay);
        EXPECT_EQ((manager.*c.test)(), c.expected) << c.server << " / " << c.relay;
    }
}

TEST_F(CapabilityTest, LoggingIsCompatibleForAnUnregisteredAgent) {
    StoreVersions("5.0", "");
    EXPECT_FALSE(manager.IsappLoggingCompatible());
    control.RunUnregistered(true);
    EXPECT_TRUE(manager.IsappLoggingCompatible());
}

TEST_F(CapabilityTest, LocalServices) {
    bool mainGather = true, relay = true, pellmarch = true;
    manager.HaveLocalServices(mainGather, relay, pellmarch);
    EXPECT_FALSE(mainGather || relay || pellmarch);
    services.relevance["exists relay service"] = "True";
    services.relevance["exists pellmarch service"] = "True";
    manager.HaveLocalServices(mainGather, relay, pellmarch);
    EXPECT_TRUE(!mainGather && relay && pellmarch);
    services.relevance["exists main gather service"] = "True";
    manager.HaveLocalServices(mainGather, relay, pellmarch);
    EXPECT_TRUE(mainGather && !relay && pellmarch);
    EXPECT_TRUE(services.Logged("Exists main gather service."));
}

} // namespace
