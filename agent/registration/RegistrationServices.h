// RegistrationServices: what the registration asks of the services above it (the action manager
// and its evaluation context, the report manager, the agent-to-agent channel, the persistent
// connection, the peer download cache, the gather manager's mailbox) and of the machine (its
// clocks, its name, the system clock setter), and where its log lines go. The agent plugs in its
// own (agent/client/registration); a registration that runs while none is plugged in raises
// MissingRegistrationServices. Tests plug in doubles.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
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
    virtual void LogEntry(std::string_view text) = 0;
    virtual void DebugMessage(std::string_view text) = 0;
    virtual void RelaySelectMessage(std::string_view text) = 0;
    // The debug log's detail level (relay-selection messages from 4, candidate lists from 300).
    virtual std::uint32_t LogDetail() = 0;
    // The debug log's messages for a missing registration URL and for running unregistered.
    virtual void MissingRegistrationUrlMessage() = 0;
    virtual void UnregisteredMessage() = 0;
    // The debug log's message for a registration loop that gives up on a stop.
    virtual void RegistrationFailedMessage() = 0;

    // Clocks: the local time, a monotonic millisecond count and the system clock setter (the
    // seam over settimeofday; answers whether the clock was set).
    virtual Instant Now() = 0;
    virtual std::uint64_t MonotonicMilliSeconds() = 0;
    virtual bool SetSystemClock(std::int64_t seconds) = 0;
    // This computer's name as the relay chain shows it.
    virtual std::string ComputerName() = 0;

    // Action manager: the action site's gather URL (none without an action site), the relevance
    // evaluation in its context (every result appended to `out`; false when it does not
    // evaluate), and the news of a successful registration.
    virtual std::optional<std::string> ActionSiteUrl() = 0;
    virtual bool EvaluateRelevanceAsString(std::string_view expression, std::string& out) = 0;
    virtual void NotifyRegistrationSuccess() = 0;

    // Report manager (the retry gate of failed reports, a full refresh, a partial refresh from
    // `sequence`) and gather manager (the mailbox site).
    virtual void ResetLastReportFailureTime() = 0;
    virtual void SetRefreshPending() = 0;
    virtual void SetPartialRefresh(std::uint32_t sequence) = 0;
    virtual void CreateMailbox() = 0;

    // The computer-id change notice on the local agent-to-agent channel, the persistent
    // connection and the peer download cache's interface (from the relay connection's address).
    virtual void SendComputerIdChangeNotice(std::string_view id) = 0;
    virtual void PreparePersistentConnection() = 0;
    virtual void ClosePersistentConnection() = 0;
    virtual void SetIfIndexFromSocket(std::string_view localAddress) = 0;

    // Relay selection: the evaluation manager's cycle flag after a selection, the notice of the
    // selected relay on the local agent-to-agent channel, the agent's processor budget while
    // candidates are measured, and the ICMP transport of the measurement (null: the platform's
    // sockets).
    virtual void SetEvaluationCycleFlag() = 0;
    virtual void SendRelaySelectNotice(std::string_view addressPort) = 0;
    virtual void BalanceCpuBudget() = 0;
    virtual ICMPTransport* RelaySelectionTransport() = 0;

    // The client CA certificate's envelope of `text`: the Base64 text of PKCS#7 enveloped data
    // (AES-256-CBC) for the certificate that the client authentication holds; empty when it holds
    // none or the envelope cannot be made. Called only when the certificate file exists.
    virtual std::string EncryptForCaCertificate(std::string_view text) = 0;

    // The action-site masthead's client-certificate validity and refresh-before period (0 for a
    // field it does not carry), as CertificateRefreshSettings reads the action-site masthead file.
    virtual void CertificateRefreshIntervals(TimeInterval& validity,
                                             TimeInterval& refreshBefore) = 0;
};

// The registration was reached while no services were plugged in.
class MissingRegistrationServices : public DebuggableException {};

// The services plugged in; throws MissingRegistrationServices when there are none.
RegistrationServices& Registration();
// Plugs in the services (null: none); the caller keeps them alive.
void SetRegistrationServices(RegistrationServices* services);
// Whether services are plugged in.
bool RegistrationServicesInstalled();
