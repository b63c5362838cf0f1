// The command poll: its URL, the commands of an answer against the loopback relay (register,
// force refresh, resend report and site versions, in the head, the body or both), the order in
// which the loop receives them, commands that already came by UDP, and answers that are too
// large, missing or malformed. Each poll runs under the C and the C.UTF-8 locale.
#include "agent/control/polling/CommandPollingManager.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "testing/LoopbackRelay.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Testing::LoopbackRelay;

constexpr const char* pollPath = "/cgi-bin/vavoravozovu/clientregister.exe";

struct PollingServicesDouble : CommandPollingServices {
    std::string registrationUrl;
    std::uint64_t computerId = 4711;
    std::vector<SiteView> sites;
    std::vector<std::string> log;
    std::string answer;
    bool stop = false;

    std::string LastAttemptedRegistrationUrl() override { return registrationUrl; }
    std::uint64_t ComputerId() override { return computerId; }
    std::vector<SiteView> SubscribedSites() override { return sites; }
    void AgentLog(std::string_view text) override { log.emplace_back(text); }
    FileLocation AnswerFile() override {
        return FileLocation(
            UStringRef<UTF8>(reinterpret_cast<const UTF8::Unit*>(answer.data()),
                             reinterpret_cast<const UTF8::Unit*>(answer.data() + answer.size())));
    }
    bool StopRequested() override { return stop; }
    ClientAuthenticationCredentials Credentials() override { return {}; }
    bool Logged(std::string_view line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

struct Taken {
    ClientCommandID type;
    std::uint32_t argument1, argument2;
    bool operator==(const Taken&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Taken& t) {
    return out << "(" << static_cast<int>(t.type) << ", " << t.argument1 << ", " << t.argument2
               << ")";
}

class CommandPollingTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { relay_ = new LoopbackRelay(); }
    static void TearDownTestSuite() {
        EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
        delete relay_;
        relay_ = nullptr;
    }
    void SetUp() override {
        locale = std::make_unique<Testing::ScopedLocale>(GetParam());
        services.registrationUrl = relay_->Url(pollPath);
        services.answer = folder.Child("itc");
        SetCommandPollingServices(&services);
        manager.Reset();
    }
    void TearDown() override { SetCommandPollingServices(nullptr); }

    void Poll(bool allowForceRefresh = true) {
        services.log.clear();
        manager.PollForCommands(auth, allowForceRefresh);
    }
    std::vector<Taken> TakeAll() {
        std::vector<Taken> taken;
        for (;;) {
            const ControlCommand command = manager.GetPendingCommand();
            if (command.type == ClientCommandID::NoCommand) return taken;
            taken.push_back({command.type, command.argument1, command.argument2});
        }
    }
    std::string SiteUrl(const std::string& name) const { return relay_->Url("/sites/" + name); }

    static inline LoopbackRelay* relay_ = nullptr;
    std::unique_ptr<Testing::ScopedLocale> locale;
    Testing::TemporaryFolder folder;
    PollingServicesDouble services;
    AuthenticationHandler auth;
    CommandPollingManager manager;
};

TEST(CommandPollUrl, QueryPairsFollowTheRegistrationUrl) {
    EXPECT_EQ(CommandPollingManager::PollUrl("http://relay:52311/cgi-bin/reg.exe", 12),
              "http://relay:52311/cgi-bin/reg.exe?RequestType=FetchCommands&ComputerID=12"
              "&CanHandleMVPings=1");
    // A URL that already carries a query keeps it.
    EXPECT_EQ(CommandPollingManager::PollUrl("http://relay/reg.exe?Via=local", 4294967296ULL),
              "http://relay/reg.exe?Via=local&RequestType=FetchCommands&ComputerID=4294967296"
              "&CanHandleMVPings=1");
}

TEST_P(CommandPollingTest, SendsTheFetchCommandsRequest) {
    const std::size_t before = relay_->Requests().size();
    // The handler's own credentials are lent out for the poll and come back.
    auth.ClientCredentials().serverRecognised = true;
    Poll();
    EXPECT_TRUE(auth.ClientCredentials().serverRecognised);
    EXPECT_TRUE(services.Logged("PollForCommands: Requesting commands"));
    EXPECT_TRUE(services.Logged("PollForCommands: commands to process: 0"));
    const auto requests = relay_->Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().target, std::string(pollPath) +
                                          "?RequestType=FetchCommands&ComputerID=4711"
                                          "&CanHandleMVPings=1");
}

TEST_P(CommandPollingTest, RegisterIdSeenByUdpIsNotRepeated) {
    manager.NewMessageArrived(ClientCommandID::Register, 12, 0);
    relay_->QueueCommand("x-zel-command-register: 12");
    Poll();
    EXPECT_TRUE(TakeAll().empty());
    relay_->QueueCommand("x-zel-command-register: 13");
    Poll();
    EXPECT_EQ(TakeAll(), (std::vector<Taken>{{ClientCommandID::Register, 0, 0}}));
    // The relay repeating the id is not a new command.
    relay_->QueueCommand("x-zel-command-register: 13");
    Poll();
    EXPECT_TRUE(TakeAll().empty());
}

TEST_P(CommandPollingTest, ForceRefreshNeedsPermission) {
    relay_->QueueCommand("x-zel-command-forcerefresh: 7 3");
    Poll(false);
    EXPECT_TRUE(services.Logged("PollForCommands: commands to process: 1"));
    EXPECT_TRUE(TakeAll().empty());
    relay_->QueueCommand("x-zel-command-forcerefresh: 7 3");
    Poll(true);
    EXPECT_EQ(TakeAll(), (std::vector<Taken>{{ClientCommandID::ForceRefresh, 3, 0}}));
    relay_->QueueCommand("x-zel-command-forcerefresh: 8");
    Poll(true);
    EXPECT_EQ(TakeAll(), (std::vector<Taken>{{ClientCommandID::ForceRefresh, 0, 0}}));
    // Arrived by UDP first: not handed out again.
    manager.NewMessageArrived(ClientCommandID::ForceRefreshMV, 9, 1);
    relay_->QueueCommand("x-zel-command-forcerefresh: 9 1");
    Poll(true);
    EXPECT_TRUE(TakeAll().empty());
}

TEST_P(CommandPollingTest, ResendNeedsThreeNumbers) {
    const struct {
        const char* value;
        std::vector<Taken> taken;
    } cases[] = {{"5 1", {}},   {"0 1 2", {}},
                 {"5 x 2", {}}, {"5 1 2", {{ClientCommandID::ResendReport, 1, 2}}},
                 {"5 1 2", {}}, {"6 3 4 trailing", {{ClientCommandID::ResendReport, 3, 4}}}};
    for (const auto& c : cases) {
        relay_->QueueCommand(std::string("x-zel-command-resendreport: ") + c.value);
        Poll();
        EXPECT_EQ(TakeAll(), c.taken) << c.value;
    }
}

TEST_P(CommandPollingTest, CommandsComeOutInOrderThenNone) {
    services.sites = {{SiteUrl("actionsite"), 3, 0}, {SiteUrl("opsite"), 1, 0}};
    relay_->QueueCommand("x-zel-command-siteversion: " + SiteUrl("actionsite") + " 4", "body");
    relay_->QueueCommand("x-zel-command-siteversion: " + SiteUrl("opsite") + " 2", "body");
    relay_->QueueCommand("x-zel-command-siteversion: " + SiteUrl("unknown") + " 2", "body");
    relay_->QueueCommand("x-zel-command-forcerefresh: 21 5", "body");
    relay_->QueueCommand("x-zel-command-register: 22", "body");
    Poll();
    EXPECT_TRUE(services.Logged("PollForCommands: commands to process: 3"));
    const std::vector<Taken> taken = TakeAll();
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0], (Taken{ClientCommandID::Register, 0, 0}));
    EXPECT_EQ(taken[1], (Taken{ClientCommandID::ForceRefresh, 5, 0}));
    EXPECT_EQ(taken[2].type, ClientCommandID::GatherHash);
    EXPECT_EQ(taken[2].argument1, 4u);
    EXPECT_EQ(taken[3].type, ClientCommandID::GatherHash);
    EXPECT_EQ(taken[3].argument1, 2u);
    EXPECT_NE(taken[2].argument2, taken[3].argument2);
    EXPECT_EQ(manager.GetPendingCommand().type, ClientCommandID::NoCommand);
}

TEST_P(CommandPollingTest, GatherCommandsFollowTheSites) {
    services.sites = {{SiteUrl("actionsite"), 3, 77}};
    // The version held already, twice the same site, a many-part version.
    relay_->QueueCommand("x-zel-command-siteversion: " + SiteUrl("actionsite") + " 3", "body");
    Poll();
    EXPECT_TRUE(TakeAll().empty());
    relay_->QueueCommand("x-zel-command-siteversion: " + SiteUrl("actionsite") + " 5", "body");
    relay_->QueueCommand("x-zel-command-siteversion: " + SiteUrl("actionsite") + " 6", "body");
    Poll();
    const std::vector<Taken> taken = TakeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].argument1, 6u);
    relay_->QueueCommand("x-zel-command-hasiteversion: " + SiteUrl("actionsite") + " 1 77", "body");
    Poll();
    EXPECT_TRUE(TakeAll().empty());
    relay_->QueueCommand("x-zel-command-hasiteversion: " + SiteUrl("actionsite") + " 1 78", "body");
    Poll();
    const std::vector<Taken> many = TakeAll();
    ASSERT_EQ(many.size(), 1u);
    EXPECT_EQ(many[0].type, ClientCommandID::GatherHashMV);
    EXPECT_EQ(many[0].argument1, 78u);
    // The site went away before the loop asked: consumed without a command.
    relay_->QueueCommand("x-zel-command-siteversion: " + SiteUrl("actionsite") + " 9", "body");
    Poll();
    services.sites.clear();
    EXPECT_EQ(manager.GetPendingCommand().type, ClientCommandID::NoCommand);
    services.sites = {{SiteUrl("actionsite"), 3, 77}};
    EXPECT_EQ(manager.GetPendingCommand().type, ClientCommandID::NoCommand);
}

TEST_P(CommandPollingTest, CommandsInTheHeadAreReadToo) {
    services.sites = {{SiteUrl("actionsite"), 3, 0}};
    relay_->QueueCommand("x-zel-command-register: 31", "head");
    relay_->QueueCommand("x-zel-command-siteversion: " + SiteUrl("actionsite") + " 4", "head");
    Poll();
    const std::vector<Taken> taken = TakeAll();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], (Taken{ClientCommandID::Register, 0, 0}));
    EXPECT_EQ(taken[1].type, ClientCommandID::GatherHash);
}

TEST_P(CommandPollingTest, CommandsInHeadAndBodyComeOutOnce) {
    // The head reaches the handler in lower case; the site's locator has capitals.
    services.sites = {{SiteUrl("ActionSite"), 3, 0}};
    relay_->QueueCommand("x-zel-command-register: 41");
    relay_->QueueCommand("x-zel-command-siteversion: " + SiteUrl("ActionSite") + " 4");
    Poll();
    EXPECT_TRUE(services.Logged("PollForCommands: commands to process: 1"));
    const std::vector<Taken> taken = TakeAll();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], (Taken{ClientCommandID::Register, 0, 0}));
    EXPECT_EQ(taken[1].type, ClientCommandID::GatherHash);
    EXPECT_EQ(taken[1].argument1, 4u);
}

TEST_P(CommandPollingTest, AnAnswerOfOneMebibyteIsIgnored) {
    // The body: the register line, then padding lines, 1 MiB and more in all.
    const auto queueBody = [](const std::string& first, std::size_t padding) {
        relay_->QueueCommand(first, "body");
        for (std::size_t i = 0; i < padding; ++i)
            relay_->QueueCommand("x-pad: " + std::string(8000, 'p'), "body");
    };
    queueBody("x-zel-command-register: 51", 132);
    Poll();
    EXPECT_TRUE(services.Logged("PollForCommands: commands to process: 0"));
    EXPECT_TRUE(TakeAll().empty());
    // Well below the limit it is read.
    queueBody("x-zel-command-register: 52", 100);
    Poll();
    EXPECT_EQ(TakeAll(), (std::vector<Taken>{{ClientCommandID::Register, 0, 0}}));
}

TEST_P(CommandPollingTest, FailuresRecordNothing) {
    services.registrationUrl = "http://127.0.0.1:1/cgi-bin/reg.exe";
    Poll();
    EXPECT_TRUE(services.Logged("PollForCommands: GetURL failed"));
    services.registrationUrl = relay_->Url(pollPath);
    relay_->ArmFault("RequestType=FetchCommands", "status", "1", {{"status", "500"}});
    Poll();
    EXPECT_TRUE(services.Logged("PollForCommands: GetURL failed"));
    EXPECT_TRUE(TakeAll().empty());
    relay_->ClearFaults();
    // A stop request ends the transfer: a failed poll.
    services.stop = true;
    relay_->QueueCommand("x-zel-command-register: 62");
    Poll();
    EXPECT_TRUE(services.Logged("PollForCommands: GetURL failed"));
    EXPECT_TRUE(TakeAll().empty());
    services.stop = false;
    Poll();
    relay_->ClearFaults();
}

INSTANTIATE_TEST_SUITE_P(Locales, CommandPollingTest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param) == "C" ? "C" : "CUtf8";
                         });

} // namespace
