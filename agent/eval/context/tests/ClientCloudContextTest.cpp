// The cloud instance context against the loopback relay standing in for the providers' metadata
// services: which provider answers when, the AWS access modes with their debug lines, the request
// headers as the relay logged them, the response file, a stop during a transfer, bad answers on
// each path and tokens that would write header lines. Every case runs under LC_ALL=C and
// C.UTF-8, as a service runs without LANG.
#include "agent/eval/context/ClientCloudContext.h"

#include "agent/eval/context/CloudHeaderHandler.h"
#include "agent/eval/context/TarnelServices.h"
#include "agent/eval/context/tests/NothingTarnelServices.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/LoopbackRelay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Testing::LoopbackRelay;
using Testing::RelayRequest;
using Provider = CloudProviderName;
using namespace std::chrono_literals;

constexpr const char* tokenPath = "/latest/api/token";
constexpr const char* awsPath = "/latest/dynamic/instance-identity/document";
constexpr const char* azurePath = "/metadata/instance";
constexpr const char* googlePath = "/computeMetadata/v1/instance/";

const std::string awsDocument = R"({"provider":"aws","instanceId":"i-0a1b2c3d"})";
const std::string azureDocument = R"({"compute":{"provider":"azure","vmId":"0a1b"}})";
const std::string googleDocument = R"({"provider":"google","id":4242424242})";
const std::string token = "AQAEAFf0RmVzdFRva2VuLTE=";

std::vector<std::string> debugLines;

void KeepDebugLine(std::string_view text) {
    debugLines.emplace_back(text);
}

// The control manager's share of the agent's services: the refresh flag, and a stop request
// that can be raised once while a transfer runs.
class CloudServices : public Testing::NothingTarnelServices {
public:
    bool GetStopRequest() override {
        if (!stopAfter) return false;
        const auto now = std::chrono::steady_clock::now();
        if (!firstAsked) firstAsked = now;
        if (now - *firstAsked < *stopAfter) return false;
        stopAfter.reset();
        ++stops;
        return true;
    }
    bool GetCloudDataRefresh() override { return refresh; }
    void ClearCloudDataRefresh() override { refresh = false; }

    bool refresh = false;
    // When set, the stop check answers true once, the first time it is asked this long after
    // its first call.
    std::optional<std::chrono::milliseconds> stopAfter;
    std::optional<std::chrono::steady_clock::time_point> firstAsked;
    int stops = 0;
};

class ClientCloudContextTest : public EmptySettingsFixture {
protected:
    static void SetUpTestSuite() {
        SetRequestPollInterval(10ms);
        relay = std::make_unique<LoopbackRelay>();
    }
    static void TearDownTestSuite() {
        EXPECT_TRUE(WaitForRequestWorkers(10s));
        SetRequestPollInterval(100ms);
        relay.reset();
    }

    void SetUp() override {
        EmptySettingsFixture::SetUp();
        const std::string storage = folder.Child("storage");
        ::mkdir(storage.c_str(), 0700);
        ::mkdir((storage + "/__ZELData").c_str(), 0700);
        global = storage + "/__ZELData/__Global";
        ::mkdir(global.c_str(), 0700);
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage)));
        SetSetting("_ZELClient_CloudContext_AzureIMDSVersion",
                   relay->Url("/metadata/instance?api-version=2023-07-01"));
        SetMode(0);
        relay->ClearFaults();
        SetDocuments("", "", "");
        SetToken("");
        debugLines.clear();
        InstallDebugMessageSink(&KeepDebugLine);
        TarnelServices::Install(&services);
    }
    void TearDown() override {
        TarnelServices::Install(nullptr);
        InstallDebugMessageSink(nullptr);
        relay->ClearFaults();
        StoragePath::Reset();
        SetOptionChanged(U8("_ZELClient_CloudContext_IMDSConfig"));
        SetOptionChanged(U8("_ZELClient_CloudContext_AzureIMDSVersion"));
    }

    static void SetSetting(const char* name, const std::string& value) {
        ASSERT_TRUE(SetSettingValueString(StdToUTF8Ref(name), StdToUTF8Ref(value)));
        SetOptionChanged(StdToUTF8Ref(name));
    }
    static void SetMode(std::uint32_t mode) {
        ASSERT_TRUE(SetSettingValueNumeric(U8("_ZELClient_CloudContext_IMDSConfig"), mode));
        SetOptionChanged(U8("_ZELClient_CloudContext_IMDSConfig"));
    }
    static void SetDocuments(const std::string& aws, const std::string& azure,
                             const std::string& google) {
        relay->Control("metadata", {{"provider", "aws"}, {"document", aws}});
        relay->Control("metadata", {{"provider", "azure"}, {"document", azure}});
        relay->Control("metadata", {{"provider", "google"}, {"document", google}});
    }
    static void SetToken(const std::string& value) {
        relay->Control("metadata", {{"token", value}});
    }
    static void SetAll() {
        SetDocuments(awsDocument, azureDocument, googleDocument);
        SetToken(token);
    }

    // Asks with the refresh flag set, and checks that the call cleared it and left no response
    // file; `made` receives the requests it made, as the relay logged them.
    CloudData Ask(Provider provider, std::vector<RelayRequest>* made = nullptr) {
        const std::size_t before = relay->Requests().size();
        services.refresh = true;
        const CloudData data = context.GetCloudInspectorData(provider);
        EXPECT_FALSE(context.GetCloudDataRefresh());
        EXPECT_FALSE(ResponseFileExists());
        if (made) {
            const std::vector<RelayRequest> all = relay->Requests();
            made->assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        }
        return data;
    }
    bool ResponseFileExists() const {
        struct stat status {};
        return ::stat((global + "/request.cloud").c_str(), &status) == 0;
    }

    static std::vector<std::string> Paths(const std::vector<RelayRequest>& requests) {
        std::vector<std::string> paths;
        for (const RelayRequest& request : requests)
            paths.push_back(request.path);
        return paths;
    }
    static bool AnyHeader(const std::vector<RelayRequest>& requests, std::string_view name) {
        for (const RelayRequest& request : requests)
            if (request.Header(name)) return true;
        return false;
    }

    static std::unique_ptr<LoopbackRelay> relay;
    std::string global;
    CloudServices services;
    ClientCloudContext context{relay->Url(""), relay->Url("")};
};

std::unique_ptr<LoopbackRelay> ClientCloudContextTest::relay;

// Which provider answers: the one asked, else the first of AWS, Azure and Google in turn; a code
// that is never asked answers for itself without a request.
TEST_P(ClientCloudContextTest, TheProviderThatAnswersAndWhatWasAsked) {
    struct Case {
        const char* name;
        Provider asked;
        std::string aws, azure, google;
        Provider provider;
        std::string document;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {"a further provider",
         Provider::Other,
         awsDocument,
         azureDocument,
         googleDocument,
         Provider::Other,
         "{}",
         {}},
        {"any other code",
         static_cast<Provider>(17),
         awsDocument,
         "",
         "",
         static_cast<Provider>(17),
         "{}",
         {}},
        {"none found is not asked",
         Provider::NoneFound,
         awsDocument,
         "",
         "",
         Provider::NoneFound,
         "{}",
         {}},
        {"unknown, only Google answers",
         Provider::Unknown,
         "",
         "",
         googleDocument,
         Provider::Google,
         googleDocument,
         {tokenPath, awsPath, azurePath, googlePath}},
        {"Azure silent",
         Provider::Azure,
         "",
         "",
         googleDocument,
         Provider::Google,
         googleDocument,
         {azurePath, tokenPath, awsPath, googlePath}},
        {"Azure answers",
         Provider::Azure,
         awsDocument,
         azureDocument,
         googleDocument,
         Provider::Azure,
         azureDocument,
         {azurePath}},
        {"Google first",
         Provider::Google,
         awsDocument,
         azureDocument,
         googleDocument,
         Provider::Google,
         googleDocument,
         {googlePath}},
        {"unknown, AWS answers",
         Provider::Unknown,
         awsDocument,
         azureDocument,
         googleDocument,
         Provider::AWS,
         awsDocument,
         {tokenPath, awsPath}},
        {"nothing answers",
         Provider::Unknown,
         "",
         "",
         "",
         Provider::NoneFound,
         "{}",
         {tokenPath, awsPath, azurePath, googlePath}},
    };
    // No token: the token path does not answer either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDocuments(c.aws, c.azure, c.google);
        std::vector<RelayRequest> made;
        const CloudData data = Ask(c.asked, &made);
        EXPECT_EQ(data.provider, c.provider);
        EXPECT_EQ(data.document, c.document);
        EXPECT_EQ(Paths(made), c.paths);
    }
}

// The AWS access modes: the debug lines, the requests and whether AWS answered.
TEST_P(ClientCloudContextTest, TheAWSAccessModes) {
    enum class Token { Given, Refused403, GivenDocumentRefused };
    struct Case {
        const char* name;
        std::uint32_t mode;
        Token tokenState;
        std::vector<std::string> lines;
        // Each request on the AWS paths: its method and whether it carried the token.
        std::vector<std::string> requests;
        bool answered;
    };
    const std::vector<Case> cases = {
        {"plain only", 1, Token::Given, {"Using IMDSv1"}, {"GET plain"}, true},
        {"token with fallback", 0, Token::Given, {"Using IMDSv2"}, {"PUT", "GET token"}, true},
        {"token only", 2, Token::Given, {"Using IMDSv2"}, {"PUT", "GET token"}, true},
        {"fallback without a token",
         0,
         Token::Refused403,
         {"Using IMDSv2", "Falling back to IMDSv1"},
         {"PUT", "GET plain"},
         true},
        {"no fallback without a token",
         2,
         Token::Refused403,
         {"Using IMDSv2", "Unable to get IMDSv2 token; fallback to IMDSv1 is disabled."},
         {"PUT"},
         false},
        {"fallback after a refused document",
         0,
         Token::GivenDocumentRefused,
         {"Using IMDSv2", "Falling back to IMDSv1"},
         {"PUT", "GET token", "GET plain"},
         true},
        {"no fallback after a refused document",
         2,
         Token::GivenDocumentRefused,
         {"Using IMDSv2", "Failed IMDSv2 request; fallback to IMDSv1 is disabled."},
         {"PUT", "GET token"},
         false},
    };
    SetAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMode(c.mode);
        relay->ClearFaults();
        if (c.tokenState == Token::Refused403)
            relay->ArmFault(tokenPath, "status", "1", {{"status", "403"}});
        if (c.tokenState == Token::GivenDocumentRefused)
            relay->ArmFault(awsPath, "status", "1", {{"status", "401"}});
        debugLines.clear();
        std::vector<RelayRequest> made;
        const CloudData data = Ask(Provider::AWS, &made);
        EXPECT_EQ(debugLines, c.lines);
        std::vector<std::string> seen;
        for (const RelayRequest& request : made) {
            if (request.path == tokenPath) seen.push_back(request.method);
            if (request.path == awsPath)
                seen.push_back(request.method +
                               (request.Header("X-aws-ec2-metadata-token") ? " token" : " plain"));
        }
        EXPECT_EQ(seen, c.requests);
        EXPECT_EQ(data.provider, c.answered ? Provider::AWS : Provider::Azure);
    }
}

// The requests carry their provider's header alone: none of the agent's common lines.
TEST_P(ClientCloudContextTest, EachRequestCarriesOnlyItsProvidersHeaders) {
    SetToken(token);
    SetMode(2);
    std::vector<RelayRequest> made;
    EXPECT_EQ(Ask(Provider::Unknown, &made).provider, Provider::NoneFound);
    ASSERT_EQ(made.size(), 4u);
    const RelayRequest& put = made[0];
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.bodyLength, 0u);
    EXPECT_EQ(put.Header("Content-Length"), "0");
    EXPECT_EQ(put.Header("X-aws-ec2-metadata-token-ttl-seconds"), "3");
    EXPECT_FALSE(put.Header("X-aws-ec2-metadata-token"));
    EXPECT_EQ(made[1].method, "GET");
    EXPECT_EQ(made[1].Header("X-aws-ec2-metadata-token"), token);
    EXPECT_FALSE(made[1].Header("X-aws-ec2-metadata-token-ttl-seconds"));
    EXPECT_EQ(made[2].target, "/metadata/instance?api-version=2023-07-01");
    EXPECT_EQ(made[2].Header("Metadata"), "true");
    EXPECT_NE(made[2].rawHead.find("\r\nMetadata:true\r\n"), std::string::npos);
    EXPECT_EQ(made[3].target, "/computeMetadata/v1/instance/?recursive=true");
    EXPECT_EQ(made[3].Header("Metadata-Flavor"), "Google");
    for (const RelayRequest& request : made) {
        SCOPED_TRACE(request.target);
        EXPECT_FALSE(request.Header("User-Agent"));
        EXPECT_FALSE(request.Header("Metadata") && request.path != azurePath);
        EXPECT_FALSE(request.Header("Metadata-Flavor") && request.path != googlePath);
    }
}

TEST_P(ClientCloudContextTest, TheAzureURLIsItsSettingWhoseDefaultIsTheLinkLocalService) {
    SetSetting("_ZELClient_CloudContext_AzureIMDSVersion",
               relay->Url("/metadata/instance?api-version=2099-01-01&extra=1"));
    SetDocuments("", azureDocument, "");
    std::vector<RelayRequest> made;
    EXPECT_EQ(Ask(Provider::Azure, &made).document, azureDocument);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made[0].target, "/metadata/instance?api-version=2099-01-01&extra=1");

    Replace(paths.client, "");
    SetConfigFileToReparse();
    ReparseConfigFile();
    SetOptionChanged(U8("_ZELClient_CloudContext_AzureIMDSVersion"));
    EXPECT_EQ(UTF8ToStd(GetOptionValueString(45)),
              "http://169.254.169.254/metadata/instance?api-version=2023-07-01");
    EXPECT_EQ(std::string(ClientCloudContext::awsMetadataEndpoint), "http://169.254.169.254");
    EXPECT_EQ(std::string(ClientCloudContext::googleMetadataEndpoint),
              "http://metadata.google.internal");
}

// A stop request while a transfer runs ends that transfer as a failed one, and the probing goes
// on with the next provider; the response file is gone after the stopped request too.
TEST_P(ClientCloudContextTest, AStopDuringATransferCountsAsAFailedTransfer) {
    SetAll();
    relay->ArmFault(azurePath, "delay-head", "1", {{"ms", "4000"}});
    services.stopAfter = 300ms;
    const auto started = std::chrono::steady_clock::now();
    std::vector<RelayRequest> made;
    const CloudData data = Ask(Provider::Azure, &made);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(services.stops, 1);
    EXPECT_EQ(data.provider, Provider::AWS);
    EXPECT_EQ(data.document, awsDocument);
    EXPECT_EQ(Paths(made).back(), awsPath);
}

// Bad answers on each path: "{}" for that provider, and the probing goes on.
TEST_P(ClientCloudContextTest, BadAnswersAreNoAnswerAndTheProbingGoesOn) {
    struct Case {
        const char* path;
        const char* fault; // a relay fault kind, or "not UTF-8" for the document itself
        Provider asked;
        Provider provider;
    };
    const Case cases[] = {
        {awsPath, "truncate", Provider::AWS, Provider::Azure},
        {awsPath, "reset-body", Provider::AWS, Provider::Azure},
        {awsPath, "big-body", Provider::AWS, Provider::Azure},
        {awsPath, "not UTF-8", Provider::AWS, Provider::Azure},
        {azurePath, "truncate", Provider::Azure, Provider::AWS},
        {azurePath, "reset-body", Provider::Azure, Provider::AWS},
        {azurePath, "big-body", Provider::Azure, Provider::AWS},
        {azurePath, "not UTF-8", Provider::Azure, Provider::AWS},
        {googlePath, "truncate", Provider::Google, Provider::AWS},
        {googlePath, "reset-body", Provider::Google, Provider::AWS},
        {googlePath, "big-body", Provider::Google, Provider::AWS},
        {googlePath, "not UTF-8", Provider::Google, Provider::AWS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.fault);
        SetAll();
        relay->ClearFaults();
        const std::string fault = c.fault;
        if (fault == "not UTF-8") {
            const std::string bad = "{\"name\":\"\xC3\x28\"}";
            SetDocuments(c.asked == Provider::AWS ? bad : awsDocument,
                         c.asked == Provider::Azure ? bad : azureDocument,
                         c.asked == Provider::Google ? bad : googleDocument);
        } else if (fault == "big-body") {
            relay->ArmFault(c.path, fault, "always", {{"bytes", "1048577"}});
        } else {
            relay->ArmFault(c.path, fault, "always");
        }
        const CloudData data = Ask(c.asked);
        EXPECT_EQ(data.provider, c.provider);
        EXPECT_EQ(data.document, c.provider == Provider::AWS ? awsDocument : azureDocument);
    }
    // An answer of exactly the largest size is taken.
    relay->ClearFaults();
    SetDocuments("", "", googleDocument);
    relay->ArmFault(googlePath, "big-body", "1", {{"bytes", "1048576"}});
    const CloudData largest = Ask(Provider::Google);
    EXPECT_EQ(largest.provider, Provider::Google);
    EXPECT_EQ(largest.document.size(), ClientCloudContext::largestAnswer);
}

// A token request that is cut, reset, too big or not UTF-8 gives no token: the mode's no-token
// path, and no document request carries a token.
TEST_P(ClientCloudContextTest, ABadTokenAnswerIsNoToken) {
    const char* faults[] = {"truncate", "reset-body", "big-body", "not UTF-8"};
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        SetAll();
        relay->ClearFaults();
        if (std::string(fault) == "not UTF-8")
            SetToken("\xFF\xFEtoken");
        else
            relay->ArmFault(tokenPath, fault, "always", {{"bytes", "1048577"}});
        debugLines.clear();
        std::vector<RelayRequest> made;
        const CloudData data = Ask(Provider::AWS, &made);
        EXPECT_EQ(data.provider, Provider::AWS);
        EXPECT_EQ(data.document, awsDocument);
        EXPECT_EQ(debugLines, (std::vector<std::string>{"Using IMDSv2", "Falling back to IMDSv1"}));
        EXPECT_FALSE(AnyHeader(made, "X-aws-ec2-metadata-token"));
    }
}

// A token holding a line break or another control byte would write header lines of the
// answer's choosing into the document request: it counts as no token.
TEST_P(ClientCloudContextTest, ATokenThatWouldWriteHeaderLinesIsNoToken) {
    const char* tokens[] = {"a\r\nX-Evil: 1", "a\nX-Evil: 1", "a\rX-Evil: 1",
                            "tab\there",      "nul\x01",      "del\x7F"};
    SetDocuments(awsDocument, "", "");
    for (const char* bad : tokens) {
        SCOPED_TRACE(bad);
        SetToken(bad);
        SetMode(0);
        std::vector<RelayRequest> made;
        debugLines.clear();
        EXPECT_EQ(Ask(Provider::AWS, &made).document, awsDocument);
        EXPECT_FALSE(AnyHeader(made, "X-Evil"));
        EXPECT_FALSE(AnyHeader(made, "X-aws-ec2-metadata-token"));
        EXPECT_EQ(debugLines, (std::vector<std::string>{"Using IMDSv2", "Falling back to IMDSv1"}));
        SetMode(2);
        debugLines.clear();
        EXPECT_EQ(Ask(Provider::AWS, &made).provider, Provider::NoneFound);
        EXPECT_EQ(debugLines, (std::vector<std::string>{
                                  "Using IMDSv2",
                                  "Unable to get IMDSv2 token; fallback to IMDSv1 is disabled."}));
        for (const RelayRequest& request : made)
            EXPECT_NE(request.path, awsPath);
    }
    // A token of other UTF-8 text goes as it stands.
    SetToken("jeton-\xC3\xA9t\xC3\xA9");
    std::vector<RelayRequest> made;
    EXPECT_EQ(Ask(Provider::AWS, &made).document, awsDocument);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1].Header("X-aws-ec2-metadata-token"), "jeton-\xC3\xA9t\xC3\xA9");
}

INSTANTIATE_TEST_SUITE_P(Locales, ClientCloudContextTest, testing::Values("C", "C.UTF-8"));

TEST(CloudHeaderHandlerTest, TheRequestLinesOfEachProvider) {
    struct Case {
        std::unique_ptr<HeaderHandler> handler;
        std::string lines;
    };
    Case cases[] = {
        {std::make_unique<CloudHeaderHandler>(Provider::Azure), "Metadata:true\r\n"},
        {std::make_unique<CloudHeaderHandler>(Provider::Google), "Metadata-Flavor: Google\r\n"},
        {std::make_unique<CloudHeaderHandler>(Provider::AWS), ""},
        {std::make_unique<CloudHeaderHandler>(Provider::Other), ""},
        {std::make_unique<AWSHeaderHandler>(3, ""), "X-aws-ec2-metadata-token-ttl-seconds: 3\r\n"},
        {std::make_unique<AWSHeaderHandler>(65535, "t"),
         "X-aws-ec2-metadata-token-ttl-seconds: 65535\r\nX-aws-ec2-metadata-token: t\r\n"},
        {std::make_unique<AWSHeaderHandler>(0, "tok"), "X-aws-ec2-metadata-token: tok\r\n"},
    };
    for (Case& c : cases) {
        c.handler->downloadRate = 1000; // no throttling lines either
        CopiedUString<UTF8> headers(U8("Host: h\r\n"));
        c.handler->ProcessRequestHeader(headers);
        EXPECT_EQ(UTF8ToStd(headers.Ref()), "Host: h\r\n" + c.lines);
    }
}

TEST(CloudHeaderHandlerTest, OnlyOneLineOfPrintableTextIsAUsableToken) {
    EXPECT_TRUE(IsUsableAWSToken("AQAEAFf0RmVzdA=="));
    EXPECT_TRUE(IsUsableAWSToken("with space ~"));
    EXPECT_TRUE(IsUsableAWSToken("\xC3\xA9"));
    for (const std::string& bad :
         {std::string(), std::string("a\r\nb"), std::string("a\nb"), std::string("\t"),
          std::string("a\0b", 3), std::string("\x1F"), std::string("\x7F")})
        EXPECT_FALSE(IsUsableAWSToken(bad)) << bad.size();
}

} // namespace
