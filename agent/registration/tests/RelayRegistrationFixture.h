// The registration tests against the loopback relay: one relay for each suite, its answer
// settings put back before each test, and one registration attempt at a time.
#pragma once

#include "agent/registration/tests/RegistrationFixture.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"
#include "testing/LoopbackRelay.h"

#include <memory>
#include <stdexcept>

using Testing::LoopbackRelay;
using Testing::LoopbackRelayOptions;
using Testing::RelayRequest;

inline constexpr const char* registrationPath = "/cgi-bin/vavoravozovu/clientregister.exe";

// The answer settings the tests change, back at their defaults.
inline void ResetRelay(LoopbackRelay& relay) {
    for (const char* key : {"computer-id", "computerid-value", "report-part", "status", "marker",
                            "forcerefresh", "persistent", "relay-chain", "relay-version"})
        relay.Set(key, "");
    relay.Set("version", "8.5.594.0");
    relay.Set("server", "1;main");
    relay.Set("authenticating", "false");
    relay.Set("skew", "0");
    relay.Set("chain-status", "1");
}

class RelayRegistrationFixture : public RegistrationFixture {
protected:
    static void SetUpTestSuite() { relay_ = new LoopbackRelay(); }
    static void TearDownTestSuite() {
        // The request workers' threads leave before the process ends.
        EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
        delete relay_;
        relay_ = nullptr;
    }
    void SetUp() override {
        RegistrationFixture::SetUp();
        control.SetBypassSleep(true);
        if (relay_) ResetRelay(*relay_);
        logger = std::make_unique<ClientMeasureLogger>(LocationOf(folder.Child("measure.log")),
                                                       LocationOf(folder.Child("measure.tmp")),
                                                       LocationOf(folder.Child("measure.tim")));
    }

    struct Attempt {
        bool registered = false, rejected = false, forwardFailed = false, badResponse = false;
    };
    Attempt Register(LoopbackRelay& relay, unsigned short minHops = 0, unsigned short maxHops = 0) {
        Attempt attempt;
        const std::string url = relay.Url(registrationPath);
        attempt.registered = manager.RegisterOnce(
            false, URLPath(StdToUTF8Ref(url)), attempt.rejected, attempt.forwardFailed,
            attempt.badResponse, minHops, maxHops, *logger, auth);
        return attempt;
    }
    Attempt Register() { return Register(*relay_); }
    std::vector<RelayRequest> Registrations(LoopbackRelay& relay) {
        std::vector<RelayRequest> found;
        for (RelayRequest& request : relay.Requests())
            if (request.path.find("clientregister.exe") != std::string::npos)
                found.push_back(std::move(request));
        return found;
    }
    RelayRequest LastRegistration() {
        auto found = Registrations(*relay_);
        if (found.empty()) throw std::runtime_error("no registration request");
        return found.back();
    }

    static inline LoopbackRelay* relay_ = nullptr;
    std::unique_ptr<ClientMeasureLogger> logger;
    AuthenticationHandler auth;
};
