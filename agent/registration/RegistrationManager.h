// RegistrationManager: the agent's registration service, a process-wide singleton whose state
// lives in statics of the registration module. It makes one registration attempt with a relay
// (RegisterOnce: the request, the transfer over TLS first, the reading of the answer), keeps the
// apparent server date, answers which features the server and relay can take (from the versions
// the last registration stored), writes the relay-chain log and runs the client-authentication
// step after a successful registration. Main thread only.
#pragma once

#include "agent/net/relaycontrol/RIDezeviHeaderHandler.h"
#include "agent/settings/masthead/MastheadParameters.h"
#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/versions/WinVersion.h"

#include <cstdint>
#include <string>
#include <string_view>

class AuthenticationHandler;
class ClientMeasureLogger;
class ControlManager;
class FileLocation;
class Masthead;
class OptionsManager;

// The agent's version as it registers.
inline constexpr std::string_view cRegistrationClientVersion = "10.0.16.61";

// The header handler of the registration transfer: the ten answer headers by slot, and the extra
// request lines and the local address line on the request side.
class RegisterHeaderHandler : public RIDezeviHeaderHandler {
public:
    explicit RegisterHeaderHandler(std::string extraHeaders);
    // The base lines, then the extra request lines.
    void ProcessRequestHeader(CopiedUString<UTF8>& request) override;
    // "x-zel-persistent-address: {host}" for the socket's local address, when it reads; the host
    // text (empty when it does not) goes to the control manager and the peer download cache.
    void AddSocketAddress(CopiedUString<UTF8>& request, int socket) override;

    // The answer's values, by slot from 0.
    const CopiedUString<UTF8>& Value(std::size_t slot) const { return HeaderResult(slot + 1); }

private:
    std::string extraHeaders_;
};

// The two settings of the client-certificate refresh that the action-site masthead carries.
struct CertificateRefreshSettings {
    // The masthead's "x-zel-client-certificate-max-validity" (0 without it) and
    // "x-zel-client-certificate-refresh-before" (45 days without it).
    CertificateRefreshSettings(TimeInterval validity, TimeInterval refreshBefore);
    // The two fields of the masthead file, read and verified with the masthead signature policy
    // (main thread only). A masthead that does not read or verify gives no validity (so no
    // renewal); the failure goes to the debug log.
    explicit CertificateRefreshSettings(const FileLocation& masthead);

    TimeInterval clientCertificateValidity{0};
    TimeInterval refreshBefore{0};
};

class RelayChainMessage {
public:
    // Takes this computer's name once.
    RelayChainMessage();
    // "{tag}:{computerId}({computerName})".
    std::string RelayChainNode(std::string_view tag, std::uint64_t computerId) const;

private:
    std::string computerName_;
};

struct InspectorDeploymentData;

class RegistrationManager {
public:
    // The singleton, built on the first call: fixes the start date and the first registration
    // mark, and makes the apparent server date the agent's clock.
    static RegistrationManager& The();
    RegistrationManager();

    // One registration attempt (see RegisterOnce); relay selection calls this.
    bool Register(bool nameRelayControlServer, const URLPath& registrationUrl, bool& rejected,
                  bool& forwardFailed, bool& badResponse, unsigned short minHops,
                  unsigned short maxHops, ClientMeasureLogger& logger,
                  AuthenticationHandler& handler);
    // One attempt: true when the agent is registered. `rejected`: the relay refuses the agent for
    // good; `forwardFailed`: it failed to pass the registration on; `badResponse`: the answer
    // did not read.
    bool RegisterOnce(bool nameRelayControlServer, const URLPath& registrationUrl, bool& rejected,
                      bool& forwardFailed, bool& badResponse, unsigned short minHops,
                      unsigned short maxHops, ClientMeasureLogger& logger,
                      AuthenticationHandler& handler);

    // Lets the agent run unregistered on the computer id it has; false without one.
    bool UseOldId(bool selectionOpen);
    // Takes the deployment serial number from the action-site masthead.
    void TransferActionSiteMastheadInformation(std::uint32_t siteSerialNumber);
    // Takes the serial number and the deployment's parameters from the loaded action-site
    // masthead, with its encryption certificate read from the masthead file `file`.
    void TransferActionSiteMastheadInformation(const Masthead& masthead, const FileLocation& file);
    // The client-authentication step after a successful registration.
    void DoClientAuth(std::uint64_t computerId, AuthenticationHandler& handler, bool idChanged);
    bool ShouldRefreshCertificate(AuthenticationHandler& handler);
    bool ShouldRefreshCertificate(AuthenticationHandler& handler,
                                  const CertificateRefreshSettings& settings);

    // The apparent server date: the last answer's date (or the start date) plus the monotonic
    // time since.
    Instant GetApparentServerDate() const;
    // Fills the deployment record of the agent's inspector context: the registration and relay
    // state, the computer id and the action-site masthead's parameters. Never fails; the
    // download server name stays empty.
    void GetDeploymentData(InspectorDeploymentData* data) const;
    void SaveLastKnownClockShift(const Instant& serverDate);
    // Applies the answer's "date:"; `expected` is the apparent date before the answer.
    void CorrectTime(RIDezeviHeaderHandler& handler, bool setSystemClock, Instant& expected);
    // The next registration answer's date sets the system clock; asks for a registration.
    bool SyncToServerTime();
    // Whether the apparent server date has reached the time in `timeText`.
    bool IsExpired(const UStringRef<UTF8>& timeText, bool inGmt) const;

    // Capability tests over the stored server and relay versions.
    WinVersion LastServerVersion() const;
    WinVersion LastRelayVersion() const;
    bool IsActivationsCompatible() const;
    bool IsEncryptionCompatible() const;
    bool IsUploadCompatible() const;
    bool IsappLoggingCompatible() const;
    bool ServerNeedsBrokenUrls() const;
    bool ServerUsesRegisterMe60() const;
    bool IsDynamicDownloadsCompatible() const;
    bool IsArchive64Compatible() const;
    bool IsAuthenticationCompatible() const;
    bool IsSignedReportCompatible() const;
    bool IsMailboxCompatible() const;
    bool IsShaNextCompatible() const;
    bool IsFastEvalCompatible() const;
    // The bytes the registration leaves unencoded in its query and headers.
    static const ByteSet& Bug34879ByteSet(OptionsManager& options);
    // Which deployment services run on this machine.
    void HaveLocalServices(bool& mainGather, bool& relay) const;
    void HaveLocalServices(bool& mainGather, bool& relay, bool& pellmarch) const;

    // Appends this agent's node(s) to the received chain and writes the attempt's line to the
    // day's relay-chain log; never throws.
    void ManageRelayChain(std::string_view relayChain, bool succeeded, bool asRelay);
    // The chain text of one relay-chain log line (the received chain with this agent's nodes).
    static std::string RelayChainText(std::string_view relayChain, bool asRelay,
                                      std::uint64_t computerId, const RelayChainMessage& names);
    // Asks the parent relay whether every relay up to the server takes a refreshable client.
    bool WholeRelayChainCanHandleRefreshableClient(AuthenticationHandler& handler);

    // The control manager the registration talks to (the process's unless a test sets one).
    static ControlManager& Control();
    static void SetControl(ControlManager* control);
    // Forgets the module's state, as at a fresh start of the agent (tests).
    static void ResetForTest();

private:
    // The second half of the attempt: reads the answer.
    bool ReadRegistrationAnswer(const struct TransportOutcome& outcome,
                                RegisterHeaderHandler& headers, const std::string& body,
                                bool& rejected, bool& forwardFailed, bool& badResponse,
                                ClientMeasureLogger& logger, AuthenticationHandler& handler);
};

// Milliseconds of the monotonic clock.
std::uint64_t GetMonotonicMilliSeconds();
// "Response: " and the body with each CR and LF as a blank, to the log; nothing for no body.
void LogResponse(std::string_view body);
