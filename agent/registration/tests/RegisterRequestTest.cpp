// The registration request against the loopback relay: the query and the extra lines of a first
// attempt, the invalidation request, the adapter fields, and the TLS-first transfer with its
// clear-text fallback and the refusals of it.
#include "agent/registration/tests/RelayRegistrationFixture.h"

#include "testing/TestCertificateAuthority.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using RegisterRequestTest = RelayRegistrationFixture;

TEST_F(RegisterRequestTest, FirstAttemptQueryAndLines) {
    const Attempt attempt = Register();
    EXPECT_TRUE(attempt.registered);
    const RelayRequest request = LastRegistration();
    EXPECT_TRUE(request.tls);
    EXPECT_EQ(request.target,
              std::string(registrationPath) +
                  "?RequestType=RegisterMe&ClientVersion=10.0.16.61&Body=0&SequenceNumber=0&"
                  "MinRelayVersion=6.0.0.0&CanHandleMVPings=1");
    EXPECT_EQ(request.Header("x-tarnel-ridezevi-relay-chain"), "1");
    EXPECT_EQ(request.Header("x-zel-persistent-address"), "127.0.0.1");
    EXPECT_EQ(request.Header("x-tarnel-ridezevi-deployment-serial-number"), "0");
    EXPECT_EQ(request.Header("x-tarnel-ridezevi-register-hardware-type"), "0");
    EXPECT_EQ(request.Header("x-tarnel-ridezevi-register-mac-list"), "");
    EXPECT_FALSE(request.Header("x-tarnel-ridezevi-register-hardware-info"));
    EXPECT_EQ(request.Header("User-Agent"), "(Tarnel ZELClient 10.0.16.61)");
    EXPECT_EQ(options().GetRegistrationCount(), 1u);
    EXPECT_TRUE(services.LoggedStart("RegisterOnce: Attempting secure registration with '"));
}

TEST_F(RegisterRequestTest, OptionalFieldsAndEncodedHeaders) {
    manager.TransferActionSiteMastheadInformation(4242);
    services.relevance["concatenation \"_\" of elements of set of mac addresses of ipv4or6 "
                       "interfaces whose ( exists mac address of it and length of mac address of "
                       "it = 17 ) of adapters of network"] = "00:11:22:33:44:55_66:77:88:99:aa:bb";
    services.relevance["virtual of hardware"] = "True";
    StoreVersions("9.0.0.0", "9.0.0.0");
    Register(*relay_, 1, 254);
    const RelayRequest request = LastRegistration();
    EXPECT_NE(request.target.find("?RequestType=RegisterMe60&"), std::string::npos);
    EXPECT_NE(request.target.find("&MinHops=1&MaxHops=254"), std::string::npos);
    EXPECT_EQ(request.Header("x-tarnel-ridezevi-deployment-serial-number"), "4242");
    EXPECT_EQ(request.Header("x-tarnel-ridezevi-register-hardware-type"), "1");
    // AddHeader encodes the colons; the underscores stay.
    const std::string raw = request.rawHead;
    EXPECT_NE(raw.find("x-tarnel-ridezevi-register-mac-list: "
                       "00%3a11%3a22%3a33%3a44%3a55_66%3a77%3a88%3a99%3aaa%3abb\r\n"),
              std::string::npos)
        << raw;
    Register(*relay_, 0, 255);
    EXPECT_EQ(LastRegistration().target.find("Hops"), std::string::npos);
}

TEST_F(RegisterRequestTest, RootFieldAndRelayControlServerLine) {
    services.actionSiteUrl = "http://root%2Dserver.example:52311/cgi-bin/vavoravozovu/actionsite";
    const std::string addrPort = "127.0.0.1:" + std::to_string(relay_->Port());
    options().SetActionSiteInfo(URL(StdToUTF8Ref("http://" + addrPort + "/cgi-bin/x")));
    options().SetConfiguration(false, URLPath(StdToUTF8Ref(addrPort)));
    const std::string url = relay_->Url(registrationPath);
    bool rejected = false, forwardFailed = false, badResponse = false;
    EXPECT_TRUE(manager.RegisterOnce(true, URLPath(StdToUTF8Ref(url)), rejected, forwardFailed,
                                     badResponse, 0, 0, *logger, auth));
    const RelayRequest request = LastRegistration();
    EXPECT_NE(request.target.find("&Root=http://root-server.example%3a52311"), std::string::npos)
        << request.target;
    EXPECT_EQ(request.Header("__Relay_Control_Server1"), "http://" + addrPort);
    // Without the flag the line is left out.
    Register();
    EXPECT_FALSE(LastRegistration().Header("__Relay_Control_Server1"));
}

// The hardware information goes out in the clear only when a minimum relay level keeps the
// registration on TLS; otherwise it needs the client CA certificate, which this agent lacks.
TEST_F(RegisterRequestTest, HardwareInformation) {
    services.relevance["info of client"] = "{\"os\":\"SunOS 5.11\"}";
    Register();
    EXPECT_FALSE(LastRegistration().Header("x-tarnel-ridezevi-register-hardware-info"));
    control.SetMinimumSupportedRelay("9.0.0.0");
    Register();
    control.SetMinimumSupportedRelay("");
    EXPECT_NE(LastRegistration().rawHead.find("x-tarnel-ridezevi-register-hardware-info: "
                                              "%7b%22os%22%3a%22SunOS%205.11%22%7d\r\n"),
              std::string::npos)
        << LastRegistration().rawHead;
}

// With the client CA certificate the information goes out in the services' envelope for it
// (the agent's is PKCS#7 enveloped data in Base64, tested with the agent's services).
TEST_F(RegisterRequestTest, HardwareInformationForTheClientAuthority) {
    const std::string info = "{\"os\":\"SunOS 5.11\"}";
    services.relevance["info of client"] = info;
    const std::string storage = UTF8ToStd(options().KeyStorageLocation().PathRef());
    std::filesystem::create_directories(storage);
    std::ofstream(storage + "/__ClientCACertificate.crt")
        << Testing::ReadTestCAFile("client-ca.pem");
    Register();
    std::filesystem::remove(storage + "/__ClientCACertificate.crt");
    const std::optional<std::string> header =
        LastRegistration().Header("x-tarnel-ridezevi-register-hardware-info");
    ASSERT_TRUE(header);
    EXPECT_EQ(*header, services.sealedPrefix + "%7b%22os%22%3a%22SunOS%205.11%22%7d");
}

TEST_F(RegisterRequestTest, InvalidSequenceNumberAsksForInvalidation) {
    options().SetComputerId(55);
    relay_->Set("status", "invalid SEQUENCE number");
    EXPECT_FALSE(Register().registered);
    EXPECT_TRUE(services.Logged("RegisterOnce: Server requests invalidation of my computer id."));
    relay_->Set("status", "");
    options().SetRegistrationCount(7);
    EXPECT_TRUE(Register().registered);
    const RelayRequest request = LastRegistration();
    EXPECT_NE(request.target.find("?RequestType=InvalidateAndReRegisterMe&"), std::string::npos);
    EXPECT_NE(request.target.find("&Body=55&SequenceNumber=1&"), std::string::npos);
    EXPECT_EQ(options().GetRegistrationCount(), 2u);
    // A success clears the request type (the relay's 8.5 server takes the newer one).
    Register();
    EXPECT_NE(LastRegistration().target.find("?RequestType=RegisterMe60&"), std::string::npos);
}

TEST_F(RegisterRequestTest, AdapterFields) {
    const std::string v4Plain =
        "(mac address of it as string & \"_\" & cidr string of it & \"_\" & address of it as "
        "string & \"_0,\") of ipv4 interfaces whose ( up of it and exists mac address of it and "
        "length of mac address of it = 17 and exists cidr string of it and exists address of it "
        ") of network";
    std::string seven;
    for (int i = 0; i < 7; ++i)
        seven += "00:00:00:00:00:0" + std::to_string(i) + "_10.0.0.0/24_10.0.0." +
                 std::to_string(i) + "_0,";
    services.relevance[v4Plain] = seven;
    Register();
    std::string target = LastRegistration().target;
    std::size_t count = 0;
    for (std::size_t at = target.find("&AdapterInfo="); at != std::string::npos;
         at = target.find("&AdapterInfo=", at + 1))
        ++count;
    EXPECT_EQ(count, 6u) << target;
    EXPECT_NE(target.find("&AdapterInfo=00%3a00%3a00%3a00%3a00%3a00_10.0.0.0%2f24_10.0.0.0_0"),
              std::string::npos)
        << target;

    RegistrationOptionValues().strings[4] = "10.0.0.0/24"; // the subnet override
    services.relevance.clear();
    services.relevance["(mac address of it as string & \"_\" & cidr string of it & \"_\" & "
                       "address of it as string & \"_0,\") of ipv4 interfaces whose ( up of it "
                       "and exists mac address of it and length of mac address of it = 17 and "
                       "exists cidr string of it and exists address of it and (cidr string of "
                       "it as string) = \"10.0.0.0/24\") of network"] = seven;
    Register();
    target = LastRegistration().target;
    count = 0;
    for (std::size_t at = target.find("&AdapterInfo="); at != std::string::npos;
         at = target.find("&AdapterInfo=", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << target;
}

class ClearTextRelayTest : public RegisterRequestTest {
protected:
    static void SetUpTestSuite() {
        LoopbackRelayOptions plain;
        plain.tls = "off";
        plainRelay_ = new LoopbackRelay(plain);
    }
    static void TearDownTestSuite() {
        EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
        delete plainRelay_;
        plainRelay_ = nullptr;
    }
    static LoopbackRelay* plainRelay_;
};

LoopbackRelay* ClearTextRelayTest::plainRelay_ = nullptr;

TEST_F(ClearTextRelayTest, BacksOffToClearText) {
    const Attempt attempt = Register(*plainRelay_);
    EXPECT_TRUE(attempt.registered);
    EXPECT_TRUE(services.Logged("RegisterOnce: Relay does not support secure registration."));
    EXPECT_TRUE(services.Logged(
        "RegisterOnce: Registration backing off from SSL, attempting in clear text"));
    const auto requests = Registrations(*plainRelay_);
    ASSERT_FALSE(requests.empty());
    EXPECT_FALSE(requests.back().tls);
    // The handler's own credentials are back after the attempt.
    EXPECT_FALSE(auth.ClientCredentials().forceHttps);
}

TEST_F(ClearTextRelayTest, MinimumRelayLevelRefusesClearText) {
    const std::size_t before = Registrations(*plainRelay_).size();
    control.SetMinimumSupportedRelay("9.0.0.0");
    const Attempt attempt = Register(*plainRelay_);
    control.SetMinimumSupportedRelay("");
    EXPECT_FALSE(attempt.registered);
    EXPECT_TRUE(attempt.rejected);
    EXPECT_TRUE(services.Logged(
        "RegisterOnce: Current deployment 'x-zel-minimum-supported-relay-level' masthead setting "
        "does not allow clear text registration."));
    EXPECT_EQ(Registrations(*plainRelay_).size(), before);
}

// A refusal of TLS can come from anyone on the path: with authentication required, or HTTPS
// forced on relay traffic, the agent does not fall back to clear text.
TEST_F(ClearTextRelayTest, SettingsThatRequireTlsRefuseClearText) {
    for (const bool viaAuthentication : {true, false}) {
        SCOPED_TRACE(viaAuthentication ? "authentication required" : "HTTPS forced");
        services.log.clear();
        options().SetAuthenticationRequired(viaAuthentication);
        RegistrationOptionValues().boolean[59] =
            !viaAuthentication; // _ZELClient_Comm_ForceHttpsOnRelay
        const std::size_t before = Registrations(*plainRelay_).size();
        const Attempt attempt = Register(*plainRelay_);
        EXPECT_FALSE(attempt.registered);
        EXPECT_TRUE(attempt.rejected);
        EXPECT_TRUE(services.Logged(
            "RegisterOnce: Clear text registration not allowed by the agent's settings."));
        EXPECT_FALSE(services.Logged(
            "RegisterOnce: Registration backing off from SSL, attempting in clear text"));
        EXPECT_EQ(Registrations(*plainRelay_).size(), before);
    }
}

} // namespace
