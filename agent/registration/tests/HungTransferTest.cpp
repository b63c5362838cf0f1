// Transfers whose request worker does not end when its socket is shut (the socket hung): the
// registration asks the agent to stop for a fatal communication error. A server that merely never
// answers, or a refused connection, is not a hung socket: the worker ends at the stall limit or
// at once, and neither the registration nor the relay-chain query stops the agent.
#include "agent/registration/tests/RegistrationFixture.h"

#include "agent/control/StopReason.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"
#include "testing/ScriptedHttpServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Testing::ScriptedAnswer;
using Testing::ScriptedHttpServer;
using Testing::ScriptedRequest;

// Where a request worker is held: nowhere, or while the registration names the socket's local
// address (on the worker's thread, before the request goes out).
enum class HoldAt { Nowhere, SocketAddress };

// Holds the request worker that reaches the chosen place until the caller has given up on it: the
// worker then outlives the shutdown of its socket, as a hung one does. The caller's stop checks,
// on the test's thread, are counted and never held.
class WorkerGate {
public:
    WorkerGate(HoldAt where) : where_(where) {}
    void Pass(HoldAt here) {
        if (std::this_thread::get_id() == testThread_) {
            ++callerChecks_;
            return;
        }
        if (here == HoldAt::Nowhere || here != where_) return;
        std::unique_lock guard(lock_);
        held_ = true;
        opened_.wait(guard, [this] { return open_; });
    }
    // Runs beside the caller: once a worker is held and the caller's checks have not moved for
    // 300 ms (the caller waits to close its side), lets the worker go; at `limit` in any case.
    void ReleaseWhenTheCallerGivesUp(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        long long last = -1;
        int still = 0;
        while (std::chrono::steady_clock::now() < end && still < 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            bool held;
            {
                std::lock_guard guard(lock_);
                if (open_) return;
                held = held_;
            }
            const long long now = callerChecks_.load();
            still = held && now == last ? still + 1 : 0;
            last = now;
        }
        Open();
    }
    void Open() {
        std::lock_guard guard(lock_);
        open_ = true;
        opened_.notify_all();
    }
    bool WorkerWasHeld() const {
        std::lock_guard guard(lock_);
        return held_;
    }

private:
    const HoldAt where_;
    const std::thread::id testThread_ = std::this_thread::get_id();
    std::atomic<long long> callerChecks_{0};
    mutable std::mutex lock_;
    std::condition_variable opened_;
    bool held_ = false;
    bool open_ = false;
};

class GatedStopControl : public ControlManager {
public:
    explicit GatedStopControl(WorkerGate& gate) : gate_(gate) {}
    // The caller's checks while it waits for the worker are counted.
    bool GetStopRequest() const override {
        gate_.Pass(HoldAt::Nowhere);
        return ControlManager::GetStopRequest();
    }

private:
    WorkerGate& gate_;
};

struct GatedServices : RegistrationServicesDouble {
    WorkerGate* gate = nullptr;
    void SetIfIndexFromSocket(std::string_view) override {
        if (gate) gate->Pass(HoldAt::SocketAddress);
    }
};

// A loopback port that was free a moment ago: connections to it are refused.
std::uint16_t ClosedPort() {
    static const std::uint16_t port = [] {
        const ScriptedHttpServer gone;
        return gone.Port();
    }();
    return port;
}

class HungTransferTest : public RegistrationFixture {
protected:
    void SetUp() override {
        RegistrationFixture::SetUp();
        SetRegistrationServices(&gatedServices);
        gatedServices.now = services.now;
        // The stall and grace counts pass quickly: 900 and 3,900 polls of 1 ms.
        SetRequestPollInterval(std::chrono::milliseconds(1));
        logger = std::make_unique<ClientMeasureLogger>(LocationOf(folder.Child("measure.log")),
                                                       LocationOf(folder.Child("measure.tmp")),
                                                       LocationOf(folder.Child("measure.tim")));
        // Every request that arrives is left unanswered.
        server.SetResponder([](const ScriptedRequest&) {
            ScriptedAnswer never = ScriptedAnswer::Status(200, "OK", "late");
            never.delayHead = std::chrono::minutes(10);
            return never;
        });
    }
    void TearDown() override {
        if (gate) gate->Open();
        EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(20)));
        gatedServices.gate = nullptr;
        SetRequestPollInterval(std::chrono::milliseconds(100));
        RegistrationFixture::TearDown();
    }
    // The relay-selection address is the server's, or a port where nothing listens.
    void UseServer(bool refused) {
        addrPort = "127.0.0.1:" + std::to_string(refused ? ClosedPort() : server.Port());
        options().SetActionSiteInfo(URL(StdToUTF8Ref("http://" + addrPort + "/cgi-bin/x")));
        options().SetConfiguration(false, URLPath(StdToUTF8Ref(addrPort)));
    }
    // Runs `transfer` on a control manager of its own whose workers are held at `where`, with the
    // releasing thread beside it; then waits for the worker to leave.
    template <typename Transfer>
    void Run(HoldAt where, Transfer transfer) {
        gatedServices.gate = nullptr;
        RegistrationManager::SetControl(nullptr);
        gate = std::make_unique<WorkerGate>(where);
        gated = std::make_unique<GatedStopControl>(*gate);
        gated->SetBypassSleep(true);
        RegistrationManager::SetControl(gated.get());
        gatedServices.gate = gate.get();
        gatedServices.log.clear();
        std::thread releaser(
            [this] { gate->ReleaseWhenTheCallerGivesUp(std::chrono::seconds(60)); });
        transfer();
        gate->Open();
        releaser.join();
        EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(20)));
    }

    ScriptedHttpServer server;
    std::string addrPort;
    GatedServices gatedServices;
    std::unique_ptr<WorkerGate> gate;
    std::unique_ptr<GatedStopControl> gated;
    std::unique_ptr<ClientMeasureLogger> logger;
    AuthenticationHandler auth;
};

struct HungCase {
    const char* name;
    bool refused;
    HoldAt where;
    bool hung;
};

TEST_F(HungTransferTest, RegistrationOnAHungSocketStopsTheAgent) {
    const HungCase cases[] = {
        {"held", false, HoldAt::SocketAddress, true},
        {"never answered", false, HoldAt::Nowhere, false},
        {"refused", true, HoldAt::Nowhere, false},
    };
    for (const HungCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseServer(c.refused);
        const std::string url = "http://" + addrPort + "/cgi-bin/x/clientregister.exe";
        bool registered = true, rejected = false, forwardFailed = false, badResponse = false;
        Run(c.where, [&] {
            registered = manager.RegisterOnce(false, URLPath(StdToUTF8Ref(url)), rejected,
                                              forwardFailed, badResponse, 0, 0, *logger, auth);
        });
        EXPECT_FALSE(registered);
        EXPECT_FALSE(rejected || forwardFailed || badResponse);
        EXPECT_EQ(gate->WorkerWasHeld(), c.hung);
        EXPECT_EQ(gated->GetStopRequest(), c.hung);
        EXPECT_EQ(gated->GetStopReason(), c.hung ? FatalCommunicationError : StopReason{});
        EXPECT_EQ(gatedServices.LoggedStart("RegisterOnce: GetURL failed - Socket hung error."),
                  c.hung)
            << testing::PrintToString(gatedServices.log);
    }
}

// The relay-chain query's worker offers no place to hold it: only the failures that are not a hung
// socket are shown here.
TEST_F(HungTransferTest, RelayChainQueryFailureWithoutAHungSocketDoesNotStopTheAgent) {
    const HungCase cases[] = {
        {"never answered", false, HoldAt::Nowhere, false},
        {"refused", true, HoldAt::Nowhere, false},
    };
    for (const HungCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseServer(c.refused);
        bool whole = true;
        Run(c.where, [&] { whole = manager.WholeRelayChainCanHandleRefreshableClient(auth); });
        EXPECT_FALSE(whole);
        EXPECT_EQ(gate->WorkerWasHeld(), c.hung);
        EXPECT_EQ(gated->GetStopRequest(), c.hung);
        EXPECT_EQ(gated->GetStopReason(), c.hung ? FatalCommunicationError : StopReason{});
    }
}

} // namespace
