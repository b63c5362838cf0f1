// InnerRelaySelector: one relay-selection pass. It walks a ladder of stages — a nearby relay
// chosen automatically from the deployment's stored relay list (per affiliation group), the
// primary and secondary relays, the manual relay list, the failover relay or list, and last the
// root server or the masthead's fallback relay — and makes at most one registration attempt per
// call of RelaySelect, keeping its place between calls. Main thread only.
#pragma once

#include "agent/registration/RelayRegistration.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/fileutil/CpuBudget.h"
#include "foundation/text/textops/DelimitedStringLoop.h"
#include "relevance/inspectors/relays/HostSelectorEntry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class ClientMeasureLogger;
class HostSelector;

// A selection step was asked of a selector that has not started.
class RelaySelectorNotStarted : public DebuggableException {};
// A selection step was asked of a finished selector.
class RelaySelectorFinished : public DebuggableException {};
// The machine's addresses changed while a selection ran: it starts over.
class ResetRelaySelection : public DebuggableException {};
// This machine is a DMZ child relay whose parent relay is not known yet.
class RelaySelectionInDmzNotReady : public DebuggableException {};

// The agent's processor budget as relay selection's candidate measurement yields to it: each
// Balance lets the registration services balance the agent's budget.
class RelaySelectionCpuBudget final : public CpuBudget {
public:
    void Balance() override;
};

class InnerRelaySelector {
public:
    enum Stage : std::int32_t {
        NotStarted = 0,
        Automatic = 1,
        Primary = 2,
        Secondary = 3,
        Manual = 4,
        Failover = 5,
        Root = 6,
        Finished = 7,
    };

    static InnerRelaySelector& The();
    InnerRelaySelector();
    ~InnerRelaySelector();
    InnerRelaySelector(const InnerRelaySelector&) = delete;
    InnerRelaySelector& operator=(const InnerRelaySelector&) = delete;

    // Ends any pass.
    void Reset();
    // Prepares a pass; `dataFolder` holds the stored relay list.
    void StartSelection(bool viaLocalRelay, const URLInfo& registrationUrl,
                        const FileLocation& dataFolder);
    // Builds the candidates of the current affiliation group and a host selector for them; any
    // failure hands the pass to the failover stage.
    void NextSelection();
    // One step of the pass; true when registered.
    bool RelaySelect(bool allowRetry, bool& needRetry, ClientMeasureLogger& logger);
    // One step of the automatic stage.
    bool DoSelectionLoop(bool allowRetry, bool& needRetry, ClientMeasureLogger& logger);
    bool DoPrimary(bool& rejected, bool& badResponse, ClientMeasureLogger& logger);
    bool DoSecondary(bool& rejected, bool& badResponse, ClientMeasureLogger& logger);
    bool DoManualSelect(const URLPath& url, bool& rejected, bool& badResponse,
                        ClientMeasureLogger& logger);
    bool DoFailover(const URLPath& url, bool& rejected, bool& badResponse,
                    ClientMeasureLogger& logger);
    bool DoRoot(bool& rejected, bool& badResponse, ClientMeasureLogger& logger);
    // Throws ResetRelaySelection when the machine's addresses changed (at most five times
    // between two ClearIPResetCount calls).
    void CheckForIPChanged();
    static void ClearIPResetCount();

    Stage CurrentStage() const { return stage; }
    // The affiliation group of the current candidates; empty for none.
    const std::string& Affiliation() const { return affiliation; }
    // The affiliation groups not yet tried, the current one first.
    const std::string& RemainingAffiliations() const { return affiliationLoop.Text(); }
    bool IsAutomatic() const { return automatic; }
    std::uint32_t RoutesTried() const { return routesTried; }

private:
    bool RegisterWithRelayUrl(const URLPath& url, bool& rejected, bool& badResponse,
                              ClientMeasureLogger& logger);
    void InitializeProxyListFor(const URLPath& url);
    void DropAutomaticState();
    // The stage-failure rules; true when the pass stays at `current`.
    bool StayAfterFailure(Stage current, bool allowRetry, bool rejected, bool badResponse);
    const URLInfo& RegistrationUrl() const { return *registrationUrl; }

    std::unique_ptr<HostSelector> hostSelector;
    HostSelectorEntry selected;
    Stage stage = NotStarted;
    bool viaLocalRelay = false;
    std::string registrationUrlText;
    std::unique_ptr<URLInfo> registrationUrl;
    bool recentRelay = false;
    bool nearbyRelayFound = false;
    bool affiliationsExhausted = false;
    std::uint32_t routesTried = 0;
    bool automatic = false;
    bool quarantined = false;
    Instant lastIPChange = Instant::Jan_1_1970_GMT();
    DelimitedStringLoop affiliationLoop;
    std::string affiliation;
    std::vector<std::uint8_t> dnsReply;
    RelaySelectionCpuBudget budget;

    static inline std::uint32_t m_ipResetCount = 0;
};

// The seek list as the pass walks it: lower-cased, every '.' made '_', trimmed.
std::string ProcessedAffiliationSeekList(std::string_view seekList);

// The candidates of one affiliation group of the stored relay list; names that did not resolve go
// to `unresolved`.
std::vector<HostSelectorEntry> MakeZELAgentHostListAutomatic(ConstData reply,
                                                             const std::function<void()>& stopCheck,
                                                             const URLInfo& registrationUrl,
                                                             std::string_view affiliation,
                                                             std::set<std::string>& unresolved);

// This machine is a relay that took registrations recently.
bool IsRecentRelay();
