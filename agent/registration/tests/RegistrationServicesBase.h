// A test-side base of the registration's services: every service answers "nothing there" and
// does nothing, the clocks are the machine's. A test double overrides what its test looks at.
#pragma once

#include "agent/registration/RegistrationServices.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct RegistrationServicesBase : RegistrationServices {
    void LogEntry(std::string_view) override {}
    void DebugMessage(std::string_view) override {}
    void RelaySelectMessage(std::string_view) override {}
    std::uint32_t LogDetail() override { return 0; }
    void MissingRegistrationUrlMessage() override {}
    void UnregisteredMessage() override {}
    void RegistrationFailedMessage() override {}

    Instant Now() override { return Instant::Now(); }
    std::uint64_t MonotonicMilliSeconds() override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    bool SetSystemClock(std::int64_t) override { return false; }
    std::string ComputerName() override { return {}; }

    std::optional<std::string> ActionSiteUrl() override { return std::nullopt; }
    bool EvaluateRelevanceAsString(std::string_view, std::string&) override { return false; }
    void NotifyRegistrationSuccess() override {}
    void ResetLastReportFailureTime() override {}
    void SetRefreshPending() override {}
    void SetPartialRefresh(std::uint32_t) override {}
    void CreateMailbox() override {}
    void SendComputerIdChangeNotice(std::string_view) override {}
    void PreparePersistentConnection() override {}
    void ClosePersistentConnection() override {}
    void SetIfIndexFromSocket(std::string_view) override {}
    void SetEvaluationCycleFlag() override {}
    void SendRelaySelectNotice(std::string_view) override {}
    void BalanceCpuBudget() override {}
    ICMPTransport* RelaySelectionTransport() override { return nullptr; }
    std::string EncryptForCaCertificate(std::string_view) override { return {}; }
    void CertificateRefreshIntervals(TimeInterval& validity, TimeInterval& refreshBefore) override {
        validity = TimeInterval(0);
        refreshBefore = TimeInterval(0);
    }
};
