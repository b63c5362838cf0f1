// The relay-control questions against the loopback relay: its answers as the relay gives them,
// malformed and missing answers, and the relay queries of relay selection answered by them.
#include "agent/actions/relayqueries/RelayQuestions.h"

#include "agent/registration/RelayRegistration.h"
#include "agent/registration/tests/RelayRegistrationFixture.h"
#include "foundation/core/bytes/Ascii.h"

#include <string>

namespace {

class RelayQuestionsTest : public RelayRegistrationFixture {
protected:
    void SetUp() override {
        RelayRegistrationFixture::SetUp();
        RegistrationOptionValues().strings[8] = std::string(registrationPath + 1);
        for (const char* key : {"relay-id", "descendant", "version-status"})
            relay_->Set(key, "");
        relay_->Set("version-status", "1");
        gather = relay_->Url("/sites/actionsite");
        host = "127.0.0.1:" + std::to_string(relay_->Port());
    }
    URLInfo GatherInfo() const { return URLInfo(StdToUTF8Ref(gather)); }
    std::string gather, host;
};

TEST_F(RelayQuestionsTest, RelayInfoComparesTheGatherUrlIgnoringCase) {
    EXPECT_TRUE(GetRelayInfo(host, GatherInfo()));
    EXPECT_TRUE(services.Logged("GetRelayInfo: Valid Relay"));
    EXPECT_TRUE(services.LoggedStart("GetRelayInfo: checking 'http://" + host + "/" +
                                     std::string(registrationPath + 1) + "?RequestType=Version'"));
    std::string upper = Ascii::RaiseCase(ConstData(std::string_view(gather)));
    upper.replace(0, 4, "http");
    EXPECT_TRUE(GetRelayInfo(host, URLInfo(StdToUTF8Ref(upper))));
    const std::string other = relay_->Url("/sites/opsite");
    EXPECT_FALSE(GetRelayInfo(host, URLInfo(StdToUTF8Ref(other))));
    EXPECT_TRUE(services.Logged("GetRelayInfo: Mismatched gather url"));
}

TEST_F(RelayQuestionsTest, RelayInfoNeedsAnAnsweringRelay) {
    const std::size_t before = relay_->Requests().size();
    EXPECT_FALSE(GetRelayInfo("", GatherInfo()));
    EXPECT_EQ(relay_->Requests().size(), before);
    relay_->Set("version-status", "");
    EXPECT_FALSE(GetRelayInfo(host, GatherInfo()));
    EXPECT_FALSE(GetRelayInfo("127.0.0.1:1", GatherInfo()));
    EXPECT_TRUE(services.Logged("GetRelayInfo: GetURL failed"));
}

TEST_F(RelayQuestionsTest, RelayIdReadsDecimalsAndSkipsSpaces) {
    const struct {
        const char* value;
        std::uint64_t id;
    } cases[] = {{"1234", 1234}, {"12 34", 1234}, {"12a", 0}, {"99999999999999999999", 0}};
    for (const auto& c : cases) {
        relay_->Set("relay-id", c.value);
        EXPECT_EQ(GetIdOfRelay(host, GatherInfo()), c.id) << c.value;
    }
    EXPECT_TRUE(services.Logged("GetIdOfRelay: id = 12 34"));
    relay_->Set("relay-id", "");
    EXPECT_EQ(GetIdOfRelay(host, GatherInfo()), 0u);
    EXPECT_TRUE(services.Logged("GetIdOfRelay: Missing computer id header"));
    EXPECT_EQ(GetIdOfRelay("", GatherInfo()), 0u);
    EXPECT_TRUE(services.Logged("GetIdOfRelay: Empty address"));
}

TEST_F(RelayQuestionsTest, DescendantIsTrueExactlyForFalse) {
    const struct {
        const char* value;
        bool descendant;
        const char* line;
    } cases[] = {{"false", true, "IsDescendant: returning true"},
                 {"FALSE", true, "IsDescendant: returning true"},
                 {"true", false, "IsDescendant: returning false"},
                 {"no", false, "IsDescendant: returning false"},
                 {"", false, "IsDescendant: Missing descendant header"}};
    for (const auto& c : cases) {
        services.log.clear();
        relay_->Set("descendant", c.value);
        EXPECT_EQ(IsDescendant(77, GatherInfo()), c.descendant) << c.value;
        EXPECT_TRUE(services.Logged(c.line)) << c.value;
    }
    // Always asked of this machine, with the gather URL's port.
    EXPECT_TRUE(services.LoggedStart(
        "IsDescendant: checking 'http://127.0.0.1:" + std::to_string(relay_->Port()) + "/"));
    bool asked = false;
    for (const RelayRequest& request : relay_->Requests())
        if (request.target.find("RequestType=IsDescendant&ComputerID=77") != std::string::npos)
            asked = true;
    EXPECT_TRUE(asked);
}

TEST_F(RelayQuestionsTest, PlainRelayIsAskedAgainInClearText) {
    LoopbackRelayOptions plainOnly;
    plainOnly.tls = "off";
    LoopbackRelay plain(plainOnly);
    plain.Set("relay-id", "31");
    const std::string plainHost = "127.0.0.1:" + std::to_string(plain.Port());
    EXPECT_EQ(GetIdOfRelay(plainHost, GatherInfo()), 31u) << ::testing::PrintToString(services.log);
    EXPECT_TRUE(services.Logged("GetIdOfRelay: backing off from SSL, attempting in clear text"))
        << ::testing::PrintToString(services.log);
    // The TLS attempt, refused, then the plain request.
    bool refused = false, answered = false;
    for (const RelayRequest& request : plain.Requests()) {
        if (request.event == "tls-refused") refused = true;
        if (request.event == "request" && request.requestType == "GetComputerID") answered = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(answered);
}

TEST_F(RelayQuestionsTest, RelaySelectionAsksThroughThem) {
    InstallRelaySelectionQueries();
    relay_->Set("relay-id", "5");
    relay_->Set("descendant", "true");
    // A known relay that is not below this machine: no loop.
    EXPECT_FALSE(IsLoop(host, GatherInfo()));
    relay_->Set("relay-id", "");
    EXPECT_TRUE(IsLoop(host, GatherInfo()));
    SetRelayQueries(nullptr);
}

} // namespace
