// RelaySelector: drives one relay selection to a registration. Each DoWork makes at most one
// registration attempt: after an optional pause, as the main server on this machine, through the
// relay service on this machine (or, when it does not answer, directly or through the masthead's
// fallback relay), with the relay selected last, and finally through a full selection pass. It
// keeps the registration retry schedule, reports the chosen relay, and prepares and applies relay
// quarantine mode. Main thread only.
#pragma once

#include "agent/registration/InnerRelaySelector.h"
#include "agent/sites/RetryTimer.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>
#include <memory>
#include <string>

class AuthenticationHandler;
class ClientMeasureLogger;

class RelaySelector {
public:
    enum State : std::int32_t {
        Idle = 0,
        Delayed = 1,
        RootServer = 2,
        RelayProbe = 3,
        CurrentRelay = 4,
        StartPass = 5,
        Pass = 6,
        Done = 7,
    };

    static RelaySelector& The();
    RelaySelector();

    // Starts a selection for `registrationUrl`; `dataFolder` holds the stored relay list.
    void Initialize(const URL& registrationUrl, const FileLocation& dataFolder,
                    bool tryCurrentRelay, bool delayed);
    // One step; true when registered. `finished` tells that the selection ended.
    bool DoWork(bool& finished, ClientMeasureLogger& logger);
    // The next registration attempt is due.
    bool TimeToRetry() const;
    void ResetRegistrationRetries();
    std::uint16_t GatherInfoPort() const;
    bool RelaySelect(bool allowRetry, bool& needRetry, ClientMeasureLogger& logger);
    bool DoRootServer(bool& rejected, ClientMeasureLogger& logger);
    bool DoRelayProbe(bool& probeDone, bool& needRetry, bool& rejected, ClientMeasureLogger& logger,
                      AuthenticationHandler& handler);
    void Uninitialize();
    void ClearIPResetCount();

    // The control manager's view: a selector in state 0 or 7 is idle; a connection event lets
    // the next attempt through at once.
    State CurrentState() const { return state; }
    bool IsIdle() const { return state == Idle || state == Done; }
    // The agent's relay is the relay service of this computer.
    bool UsesLocalRelay() const { return useLocalRelay; }
    void SetRetryNow() { retryNow = true; }
    std::uint32_t ProbeCount() const { return probeCount; }
    std::uint32_t RegistrationAttemptsLeft() const { return registrationAttemptsLeft; }
    const RetryTimer& RegistrationRetryTimer() const { return *registrationRetryTimer; }

    // Quarantine mode: the verified relay addresses are collected while names still resolve,
    // each admitted through `admit` when the whitelist setting is on; Apply stores them.
    bool IsQuarantined() const { return quarantined; }
    void SetupRelayQuarantineMode(bool enable, void* context,
                                  int (*admit)(void* context, IPAddressUnified address,
                                               std::uint16_t port));
    void ApplyRelayQuarantineMode(bool apply);
    const std::string& QuarantineRelayIPs() const { return quarantineRelayIPs; }

    static constexpr std::int64_t cRegistrationDelaySeconds = 60;

private:
    const URLInfo& RegistrationUrlInfo() const { return *registrationUrlInfo; }
    std::unique_ptr<RetryTimer> MakeTimer(TimeInterval firstFailure, TimeInterval maximum) const;
    void AddQuarantineAddress(const std::string& ip, const IPAddressUnified& address,
                              std::uint16_t port);
    void ReportSelection();

    State state = Idle;
    std::string registrationUrlText;
    std::unique_ptr<URLInfo> registrationUrlInfo;
    FileLocation dataFolder;
    bool tryCurrentRelay = false;
    bool hasMainGather = false;
    bool hasRelay = false;
    bool useLocalRelay = false;
    std::unique_ptr<RetryTimer> relayRetryTimer;
    std::uint32_t probeCount = 0;
    std::uint32_t registrationAttemptsLeft = 1;
    std::unique_ptr<RetryTimer> registrationRetryTimer;
    Instant startInstant = Instant::Jan_1_1970_GMT();
    bool retryNow = false;
    bool quarantined = false;
    bool quarantineRequested = false;
    bool quarantinePrepared = false;
    std::string quarantineRelayIPs;
    std::string failoverRelayIP;
    std::string manualRelayIPs;
    void* admitContext = nullptr;
    int (*admitAddress)(void*, IPAddressUnified, std::uint16_t) = nullptr;
};
