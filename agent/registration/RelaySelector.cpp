#include "agent/registration/RelaySelector.h"

#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/relayselect/RelayNames.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationServices.h"
#include "agent/registration/RelayRegistration.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/text/textops/DelimitedStringLoop.h"

#include <exception>

namespace {

const TimeInterval cDefaultMaxRetryTime = TimeInterval::Second() * 120;

// No proxy and no credentials.
AuthenticationHandler PlainHandler() {
    return BuildAuthenticationHandlerFromProxyList(true);
}

const char* FamilySettingText(ResolveHostAddressesOrderingMode mode) {
    switch (mode) {
    case ResolveHostAddressesOrderingMode::IPV6ThenIPV4:
        return "IPV6ThenIPV4)";
    case ResolveHostAddressesOrderingMode::OnlyIPV6:
        return "OnlyIPV6)";
    case ResolveHostAddressesOrderingMode::OnlyIPV4:
        return "OnlyIPV4)";
    default:
        return "IPV4ThenIPV6)";
    }
}

} // namespace

RelaySelector& RelaySelector::The() {
    static RelaySelector selector;
    return selector;
}

RelaySelector::RelaySelector()
    : registrationUrlInfo(std::make_unique<URLInfo>(StdToUTF8Ref(registrationUrlText))),
      relayRetryTimer(MakeTimer(TimeInterval::Second() * 30, cDefaultMaxRetryTime)),
      registrationRetryTimer(MakeTimer(TimeInterval::Second() * 30, cDefaultMaxRetryTime)) {
    // The pass installs the host selector's log writer; every measurement, also those of
    // configured relays before any pass, writes through it.
    InnerRelaySelector::The();
}

std::unique_ptr<RetryTimer> RelaySelector::MakeTimer(TimeInterval firstFailure,
                                                     TimeInterval maximum) const {
    return std::make_unique<RetryTimer>(firstFailure, maximum, maximum, Instant::First(),
                                        Instant::First(), [] { return Registration().Now(); });
}

void RelaySelector::Initialize(const URL& url, const FileLocation& folder, bool tryCurrent,
                               bool delayed) {
    RegistrationManager::The().HaveLocalServices(hasMainGather, hasRelay);
    registrationUrlText = UTF8ToStd(url.UText());
    registrationUrlInfo = std::make_unique<URLInfo>(StdToUTF8Ref(registrationUrlText));
    dataFolder = folder;
    tryCurrentRelay = tryCurrent;
    useLocalRelay = false;
    relayRetryTimer = MakeTimer(TimeInterval::Second() * 30, cDefaultMaxRetryTime);
    probeCount = 0;
    ResetRegistrationRetries();
    startInstant = Registration().Now();
    state = delayed ? Delayed : RootServer;
    quarantined = OptionsManager::The().GetIsQuarantined();
    RelayRegistrationMessage("Starting under Quarantine:", quarantined ? "true" : "false");
}

void RelaySelector::ResetRegistrationRetries() {
    OptionsManager& options = OptionsManager::The();
    const std::uint32_t attempts = std::max<std::uint32_t>(1, options.GetRegisterAttemptCount());
    registrationAttemptsLeft = attempts - 1;
    const std::uint32_t minimum =
        std::max<std::uint32_t>(1, options.GetMinRegisterAttemptDelaySeconds());
    const std::uint32_t maximum =
        std::max<std::uint32_t>(minimum, options.GetMaxRegisterAttemptDelaySeconds());
    registrationRetryTimer =
        MakeTimer(TimeInterval::Second() * minimum, TimeInterval::Second() * maximum);
    retryNow = false;
}

bool RelaySelector::TimeToRetry() const {
    return registrationRetryTimer->NextTry() < Registration().Now();
}

std::uint16_t RelaySelector::GatherInfoPort() const {
    try {
        if (registrationUrlInfo->HasAuthority() && registrationUrlInfo->HasPort() &&
            registrationUrlInfo->Port() <= 65535)
            return static_cast<std::uint16_t>(registrationUrlInfo->Port());
    } catch (const std::exception&) {
        // A port that does not read: the default.
    }
    return c_DefaultPort;
}

void RelaySelector::Uninitialize() {
    state = Idle;
    InnerRelaySelector::The().Reset();
}

void RelaySelector::ClearIPResetCount() {
    InnerRelaySelector::ClearIPResetCount();
}

bool RelaySelector::DoWork(bool& finished, ClientMeasureLogger& logger) {
    finished = false;
    if (IsIdle()) return false;
    if (!retryNow && !TimeToRetry()) return false;
    const bool wasRetryNow = retryNow;
    retryNow = false;
    ControlManager& control = RegistrationManager::Control();
    if (control.a2aQuarantinePending) {
        RelayRegistrationMessage("Unable to relay select while Sentrel agent toggles quarantine.");
        finished = true;
        Uninitialize();
        return false;
    }
    bool ok = false;
    try {
        bool needRetry = false;
        ok = RelaySelect(registrationAttemptsLeft != 0, needRetry, logger);
        finished = state == Done;
        if (!ok) {
            if (!needRetry) return false;
            if (registrationAttemptsLeft != 0) {
                if (wasRetryNow) return false;
                --registrationAttemptsLeft;
                registrationRetryTimer->MarkFailure(Registration().Now());
                return false;
            }
            ResetRegistrationRetries();
            return false;
        }
    } catch (const RelaySelectorNotStarted&) {
        Registration().LogEntry("ERROR: Unable to start relay selection.");
        finished = true;
        Uninitialize();
        return false;
    } catch (const RelaySelectorFinished&) {
        Registration().LogEntry("ERROR: Attempt to use finished relay selector.");
        finished = true;
        Uninitialize();
        return false;
    } catch (const ResetRelaySelection&) {
        RelayRegistrationMessage("IP address changed while performing relay selection.");
        ResetRegistrationRetries();
        finished = true;
        Uninitialize();
        return false;
    } catch (const RelaySelectionInDmzNotReady&) {
        RelayRegistrationMessage(
            "Unable to register with the parent relay until it estabilishes a connection.");
        finished = true;
        Uninitialize();
        return false;
    } catch (...) {
        Registration().LogEntry("ERROR: Unexpected exception during relay selection.");
        finished = true;
        Uninitialize();
        return false;
    }
    Registration().SetEvaluationCycleFlag();
    OptionsManager::The().RefreshRealtimeControls();
    if (SelectedHostSelectorEntry().hostName.empty()) return true;
    try {
        ReportSelection();
    } catch (...) {
        // The registration stands whatever happens to its report.
    }
    return true;
}

void RelaySelector::ReportSelection() {
    const HostSelectorEntry& selected = SelectedHostSelectorEntry();
    std::string line =
        useLocalRelay ? "Using localhost. Parent Relay selected: " : "Relay selected: ";
    line += selected.address.isLoopbackAddress() ? std::string("localhost") : selected.hostName;
    const std::string addressPort = MakeAddressPortString(selected.address, selected.port);
    line += " at: " + addressPort;
    Registration().SendRelaySelectNotice(addressPort);
    line += " on: ";
    line += selected.address.isIPV6() ? "IPV6 " : "IPV4 ";
    line += "(Using setting ";
    line += FamilySettingText(OptionsManager::The().GetIPFamilyPreferred());
    Registration().LogEntry(line);
}

bool RelaySelector::RelaySelect(bool allowRetry, bool& needRetry, ClientMeasureLogger& logger) {
    needRetry = false;
    OptionsManager& options = OptionsManager::The();
    switch (state) {
    case Idle:
        throw RelaySelectorNotStarted();
    case Delayed: {
        const Instant now = Registration().Now();
        if (now < startInstant ||
            !(now < startInstant + TimeInterval::Second() * cRegistrationDelaySeconds)) {
            state = RootServer;
        } else {
            return false;
        }
    }
        [[fallthrough]];
    case RootServer:
        if (hasMainGather) {
            bool rejected = false;
            const bool ok = DoRootServer(rejected, logger);
            needRetry = true;
            if (ok) {
                state = Done;
                return true;
            }
            if (!(allowRetry && !rejected)) state = Done;
            return false;
        }
        state = RelayProbe;
        [[fallthrough]];
    case RelayProbe:
        options.SetSettingValueString("__Relay_Control_RootServer", registrationUrlText);
        if (!hasRelay) {
            RelayRegistrationMessage("For agent only.");
        } else {
            AuthenticationHandler handler = PlainHandler();
            bool probeDone = false, rejected = false;
            if (DoRelayProbe(probeDone, needRetry, rejected, logger, handler)) {
                state = Done;
                return true;
            }
            if (!probeDone) return false;
            if (needRetry) {
                if (!allowRetry || rejected) state = Done;
                return false;
            }
        }
        state = CurrentRelay;
        [[fallthrough]];
    case CurrentRelay:
        if (tryCurrentRelay && !SelectedHostSelectorEntry().hostName.empty()) {
            try {
                RelayRegistrationMessage("Skipping relay select. Registering with current relay.");
                const std::string name = RelayLogicalName(SelectedHostSelectorEntry());
                options.SetConfiguration(useLocalRelay, URLPath(StdToUTF8Ref(name)));
                needRetry = true;
                AuthenticationHandler handler(
                    StdToUTF8Ref(options.GetProxyUser()), StdToUTF8Ref(options.GetProxyPass()),
                    StdToUTF8Ref(options.GetProxyDomain()), {}, {},
                    StdToUTF8Ref(options.GetProxyServer()), options.GetProxyPort(),
                    options.GetEncryptedProxyCredInUse(), options.GetRequireTLS12(),
                    options.GetIPFamilyPreferred());
                bool rejected = false, badResponse = false;
                if (RegisterFromConfiguration(useLocalRelay, rejected, badResponse, logger,
                                              handler)) {
                    state = Done;
                    return true;
                }
                if (allowRetry && !rejected) return false;
                if (!badResponse || !hasRelay) {
                    state = StartPass;
                    return false;
                }
                if (!quarantined) {
                    hasRelay = false;
                    return false;
                }
                RelayRegistrationMessage("Forcing InnerRelaySelect.", name);
            } catch (...) {
                // Straight on to a full pass.
            }
        }
        state = StartPass;
        [[fallthrough]];
    case StartPass:
        InnerRelaySelector::The().StartSelection(useLocalRelay, RegistrationUrlInfo(), dataFolder);
        state = Pass;
        [[fallthrough]];
    case Pass: {
        InnerRelaySelector& pass = InnerRelaySelector::The();
        if (pass.RelaySelect(allowRetry, needRetry, logger)) {
            state = Done;
            return true;
        }
        if (pass.CurrentStage() == InnerRelaySelector::Finished) state = Done;
        return false;
    }
    case Done:
        throw RelaySelectorFinished();
    default:
        return false;
    }
}

bool RelaySelector::DoRootServer(bool& rejected, ClientMeasureLogger& logger) {
    OptionsManager& options = OptionsManager::The();
    RelayRegistrationMessage("Main Relay");
    options.SetConfigurationRoot();
    AuthenticationHandler handler = PlainHandler();
    bool badResponse = false;
    if (!RegisterFromConfiguration(true, rejected, badResponse, logger, handler)) return false;
    HostSelectorEntry entry;
    entry.hostName = UTF8ToStd(RegistrationUrlInfo().UnbracketedHost());
    entry.validUntil = Registration().Now();
    entry.address = IPAddressUnified::LocalLoopbackPreferredFamily(options.GetIPFamilyPreferred());
    entry.port = GatherInfoPort();
    entry.priority = 0;
    entry.weight = 0;
    entry.probeLimit = 255;
    entry.distanceLow = 0;
    entry.distanceHigh = 255;
    SetSelectedHostSelectorEntry(entry);
    RegistrationManager::Control().RelaySelected(registrationUrlText);
    return true;
}

bool RelaySelector::DoRelayProbe(bool& probeDone, bool& needRetry, bool& rejected,
                                 ClientMeasureLogger& logger, AuthenticationHandler& handler) {
    OptionsManager& options = OptionsManager::The();
    needRetry = false;
    RelayRegistrationMessage("For agent with local relay.");
    const Instant now = Registration().Now();
    if (probeCount < 3 && relayRetryTimer->NextTry() < now) {
        ++probeCount;
        if (IsLocalRelay(RegistrationUrlInfo())) {
            useLocalRelay = true;
            probeDone = true;
        } else if (probeCount < 3) {
            relayRetryTimer->MarkFailure(now);
            return false;
        } else {
            probeDone = true;
        }
    }
    bool badResponse = false;
    if (!useLocalRelay) {
        const std::string fallback = options.FallbackServer();
        RelayRegistrationMessage(fallback.empty()
                                     ? "Local relay not responding, going direct."
                                     : "Local relay not responding, going for fallback relay.");
        options.SetConfigurationMain(false);
        needRetry = true;
        if (fallback.empty())
            return RegisterFromConfigurationAndSetSelectedHostToMain(
                RegistrationUrlInfo(), rejected, badResponse, logger, handler);
        RelayRegistrationMessage("RelaySelector: Fallback Relay selected.");
        const std::string url = ManualRelayUrlText(fallback);
        if (!ProxyList().initialized) InitializeProxyList(URLPath(StdToUTF8Ref(url)), ProxyList());
        return RegisterWithUrl(URLPath(StdToUTF8Ref(url)), false, false, RegistrationUrlInfo(),
                               rejected, badResponse, logger);
    }
    if (!options.IsChildDMZRelay()) return false;
    const std::string parent = options.GetDMZParent();
    if (parent.empty()) throw RelaySelectionInDmzNotReady();
    const IPAddressUnified address = TryUTextToIPAddress(StdToUTF8Ref(parent));
    options.SetConfiguration(
        useLocalRelay, URLPath(StdToUTF8Ref(MakeAddressPortString(address, GatherInfoPort()))));
    needRetry = true;
    if (!RegisterFromConfiguration(true, rejected, badResponse, logger, handler)) return false;
    HostSelectorEntry entry;
    entry.hostName = MakeInventedNameFromAddress(address);
    entry.validUntil = Instant::First();
    entry.address = address;
    entry.port = GatherInfoPort();
    entry.priority = 0;
    entry.weight = 0;
    entry.distanceLow = 0;
    entry.distanceHigh = 255;
    UpdateSelected(RegistrationUrlInfo(), entry);
    return true;
}

void RelaySelector::AddQuarantineAddress(const std::string& ip, const IPAddressUnified& address,
                                         std::uint16_t port) {
    if (quarantineRelayIPs.find(ip + ";") == 0 ||
        quarantineRelayIPs.find(";" + ip + ";") != std::string::npos)
        return;
    RelayRegistrationMessage("Unique Relay IP added", ip);
    quarantineRelayIPs += ip + ";";
    if (admitAddress) admitAddress(admitContext, address, port);
}

void RelaySelector::SetupRelayQuarantineMode(bool enable, void* context,
                                             int (*admit)(void*, IPAddressUnified, std::uint16_t)) {
    OptionsManager& options = OptionsManager::The();
    if (options.QuarantineWhitelist()) {
        RelayRegistrationMessage("Adding Relays to Whitelist.");
        admitContext = context;
        admitAddress = admit;
    } else {
        RelayRegistrationMessage("Not adding Relays to Whitelist.");
        admitContext = nullptr;
        admitAddress = nullptr;
    }
    quarantined = options.GetIsQuarantined();
    quarantineRelayIPs.clear();
    failoverRelayIP.clear();
    manualRelayIPs.clear();
    quarantinePrepared = true;
    if (!enable) {
        quarantineRequested = false;
        return;
    }
    if (quarantined) {
        quarantinePrepared = false;
        quarantineRequested = enable;
        return;
    }
    const ResolveHostAddressesOrderingMode mode = options.GetIPFamilyPreferred();
    auto verify = [&](const std::string& urlText, std::string& ip, IPAddressUnified& address,
                      std::uint16_t& port) {
        const URLInfo info(StdToUTF8Ref(urlText));
        return ServerNameToIPAddressVerified(info, mode, RegistrationUrlInfo(), ip, address,
                                             port) == 0;
    };
    URL last;
    options.GetLastAttemptedRegistrationUrl(last);
    for (const std::string& urlText :
         {UTF8ToStd(last.UText()), UTF8ToStd(options.PrimaryDownloadRelayUrl().UText()),
          UTF8ToStd(options.SecondaryDownloadRelayUrl().UText())}) {
        if (urlText.empty()) continue;
        std::string ip;
        IPAddressUnified address;
        std::uint16_t port = 0;
        if (verify(urlText, ip, address, port)) {
            AddQuarantineAddress(ip, address, port);
            RelayRegistrationMessage("Verify Success for Relay", urlText);
        } else {
            RelayRegistrationMessage("Verify Error for Relay", urlText);
        }
    }
    const std::string failover = UTF8ToStd(options.FailoverRelayUrl().UText());
    if (!failover.empty()) {
        std::string ip;
        IPAddressUnified address;
        std::uint16_t port = 0;
        if (verify(failover, ip, address, port)) {
            failoverRelayIP = ip;
            AddQuarantineAddress(ip, address, port);
            RelayRegistrationMessage("Verify Success for Failover Relay", failover);
        } else {
            RelayRegistrationMessage("Verify Error for Failover Relay", failover);
        }
    }
    auto walk = [&](const std::string& list, bool manual) {
        DelimitedStringLoop loop;
        loop.SetText(list);
        loop.StartCommon(';', "");
        for (; !loop.IsExhausted(); loop.Next()) {
            const std::string item = loop.GetStringItem();
            if (item.empty()) continue;
            const std::string urlText = ManualRelayUrlText(item);
            std::string ip;
            IPAddressUnified address;
            std::uint16_t port = 0;
            if (verify(urlText, ip, address, port)) {
                AddQuarantineAddress(ip, address, port);
                if (manual) manualRelayIPs += ip + ";";
                RelayRegistrationMessage(manual ? "Verify Success for Manual Relay list member"
                                                : "Verify Success for FailoverRelay list member",
                                         urlText);
            } else {
                RelayRegistrationMessage(manual ? "Verify Error for Manual Relay list member"
                                                : "Verify Error for FailoverRelay list member",
                                         urlText);
            }
        }
    };
    const std::string manualList = options.ManualRelayList();
    const std::string failoverList = options.FailoverRelayList();
    walk(manualList, true);
    walk(failoverList, false);
    quarantineRequested = enable;
}

void RelaySelector::ApplyRelayQuarantineMode(bool apply) {
    if (!apply) return;
    OptionsManager& options = OptionsManager::The();
    options.SetIsQuarantined(quarantineRequested);
    quarantined = quarantineRequested;
    if (quarantinePrepared) {
        options.SetQuarantineModeRelayList(quarantineRelayIPs);
        options.SetFailoverRelayUrlByAddr(URLPath(StdToUTF8Ref(failoverRelayIP)));
        options.SetManualRelayListByAddr(manualRelayIPs);
    }
    RelayRegistrationMessage("Cutover. Ip List:", options.QuarantineModeRelayList());
}
