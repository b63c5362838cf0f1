// ClientRestart: a stop request already pending, one that arrives while the action works, and
// none within the minute.
#include "agent/main/loop/ClientRestart.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RestartDouble : public ClientRestartServices {
public:
    class Action : public RestartAction {
    public:
        explicit Action(RestartDouble& owner) : owner(owner) {}
        ~Action() override { owner.calls += "destroy "; }
        void DoWork(std::uint32_t slice) override {
            owner.calls += "work(" + std::to_string(slice) + ") ";
            if (++owner.slicesWorked == owner.stopAfterSlices) owner.stop = true;
        }
        RestartDouble& owner;
    };

    void FlushSettings() override { calls += "flush "; }
    std::unique_ptr<RestartAction> CreateClientRestartAction() override {
        calls += "create ";
        return std::make_unique<Action>(*this);
    }
    bool GetStopRequest() override { return stop; }
    void Sleep(std::uint32_t total, std::uint32_t slice) override {
        EXPECT_EQ(total, 1000u);
        EXPECT_EQ(slice, 250u);
        now += TimeInterval(total * 1000LL);
    }
    Instant Now() override { return now; }
    void LogEntry(const char* text) override { calls += std::string("log(") + text + ") "; }

    std::string calls;
    bool stop = false;
    int slicesWorked = 0;
    int stopAfterSlices = -1;
    Instant now{1700000000LL * 1000000};
};

TEST(ClientRestartTest, APendingStopSucceedsAtOnceWithoutRunningTheAction) {
    RestartDouble services;
    services.stop = true;
    EXPECT_TRUE(ClientRestart(services));
    EXPECT_EQ(services.calls,
              "log(Starting self imposed client restart.) flush create flush destroy ");
}

TEST(ClientRestartTest, AStopArrivingWhileTheActionWorksSucceeds) {
    RestartDouble services;
    services.stopAfterSlices = 3;
    EXPECT_TRUE(ClientRestart(services));
    EXPECT_EQ(services.slicesWorked, 3);
    EXPECT_EQ(services.calls.substr(services.calls.size() - 14), "flush destroy ");
}

TEST(ClientRestartTest, NoStopWithinSixtySecondsFails) {
    RestartDouble services;
    const Instant started = services.now;
    EXPECT_FALSE(ClientRestart(services));
    const std::int64_t waited = (services.now - started).Microseconds() / 1000000;
    EXPECT_GE(waited, 60);
    EXPECT_LE(waited, 62);
    EXPECT_EQ(services.calls.substr(services.calls.size() - 8), "destroy ");
}

} // namespace
