// RegistrationServices: what the registration asks of the services above it (the action manager
// and its evaluation context, the report manager, the agent-to-agent channel, the persistent
// connection, the peer download cache, the gather manager's mailbox) and of the machine (its
// clocks, its name, the system clock setter), and where its log lines go. Each service plugs in
// its own part when it exists; until then the defaults answer "nothing there" and do nothing,
// and the log lines go to the agent's logs. Tests replace any of them.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ICMPTransport;

class RegistrationServices {
public:
    virtual ~RegistrationServices() = default;

    // Log lines: the agent log, the debug log and the relay-selection debug log.
    virtual void LogEntry(std::string_view text);
    virtual void DebugMessage(std::string_view text);
    virtual void RelaySelectMessage(std::string_view text);
    // The debug log's detail level (relay-selection messages from 4, candidate lists from 300).
    virtual std::uint32_t LogDetail();
    // The debug log's messages for a missing registration URL and for running unregistered.
    virtual void MissingRegistrationUrlMessage();
    virtual void UnregisteredMessage();
    // The debug log's message for a registration loop that gives up on a stop.
    virtual void RegistrationFailedMessage();

    // Clocks: the local time, a monotonic millisecond count and the system clock setter (the
    // seam over settimeofday; answers whether the clock was set).
    virtual Instant Now();
    virtual std::uint64_t MonotonicMilliSeconds();
    virtual bool SetSystemClock(std::int64_t seconds);
    // This computer's name as the relay chain shows it.
    virtual std::string ComputerName();

    // Action manager: the action site's gather URL (none without an action site), the relevance
    // evaluation in its context (every result appended to `out`; false when it does not
    // evaluate), and the news of a successful registration.
    virtual std::optional<std::string> ActionSiteUrl() { return std::nullopt; }
    virtual bool EvaluateRelevanceAsString(std::string_view, std::string&) { return false; }
    virtual void NotifyRegistrationSuccess() {}

    // Report manager and gather manager.
    virtual void ResetLastReportFailureTime() {}
    virtual void SetRefreshPending() {}
    virtual void SetPartialRefresh(std::uint32_t) {}
    virtual void CreateMailbox() {}

    // Agent-to-agent channel, persistent connection and peer download cache.
    virtual void SendComputerIdChangeNotice(std::string_view) {}
    virtual void PreparePersistentConnection() {}
    virtual void ClosePersistentConnection() {}
    virtual void SetIfIndexFromSocket(std::string_view) {}

    // Relay selection: the evaluation manager's cycle flag after a selection (set by the
    // evaluation manager once it plugs in), the notice of the selected relay on the local
    // agent-to-agent channel, the agent's processor budget while candidates are measured (by
    // default ClientCpuBudget's), and the ICMP transport of the measurement (null: the platform's
    // sockets).
    virtual void SetEvaluationCycleFlag() {}
    virtual void SendRelaySelectNotice(std::string_view) {}
    virtual void BalanceCpuBudget();
    virtual ICMPTransport* RelaySelectionTransport() { return nullptr; }

    // The client CA certificate's envelope of `text`: the Base64 text of PKCS#7 enveloped data
    // (AES-256-CBC) for the certificate that the client authentication holds; empty when it holds
    // none or the envelope cannot be made. Called only when the certificate file exists.
    virtual std::string EncryptForCaCertificate(std::string_view text);

    // The action-site masthead's client-certificate validity and refresh-before period (0 for a
    // field it does not carry); by default as CertificateRefreshSettings reads the action-site
    // masthead file.
    virtual void CertificateRefreshIntervals(TimeInterval& validity, TimeInterval& refreshBefore);
};

// The services in use: the ones plugged in, or the defaults.
RegistrationServices& Registration();
// Plugs in the services (null: the defaults); the caller keeps them alive.
void SetRegistrationServices(RegistrationServices* services);
