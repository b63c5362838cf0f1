#include "agent/registration/InnerRelaySelector.h"

#include "agent/control/ControlManager.h"
#include "agent/control/StopInterruptor.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/net/dns/ServiceReplies.h"
#include "agent/net/relayselect/HostSelector.h"
#include "agent/net/relayselect/HostSelectorLog.h"
#include "agent/net/relayselect/RelayNames.h"
#include "agent/net/relayselect/StoredRelayList.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationServices.h"
#include "agent/settings/NamedSettingStores.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/textops/TextTrimming.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

namespace {

std::string PassTrimmed(std::string_view text) {
    return UTF8ToStd(TrimAsciiWhitespace(StdToUTF8Ref(text)));
}

// The failover relay list and single relay of the pass, by quarantine mode.
DelimitedStringLoop& FailoverList() {
    static DelimitedStringLoop list;
    return list;
}

DelimitedStringLoop& ManualList() {
    static DelimitedStringLoop list;
    return list;
}

std::string& FailoverUrl() {
    static std::string url;
    return url;
}

void StartList(DelimitedStringLoop& loop, std::string_view text) {
    loop.SetText(PassTrimmed(text));
    loop.StartCommon(';', "");
}

// The address text of a relevance result, or an invalid address.
std::optional<IPAddressUnified> EvaluatedAddress(std::string_view expression) {
    std::string text;
    if (!Registration().EvaluateRelevanceAsString(expression, text)) return std::nullopt;
    const IPAddressUnified address = TryUTextToIPAddress(StdToUTF8Ref(PassTrimmed(text)));
    if (!address.IsValid()) return std::nullopt;
    return address;
}

bool StoredRelayListReadable(const FileLocation& file, std::uintmax_t& size) {
    std::error_code error;
    const std::filesystem::path path(UTF8ToStd(file.PathRef()));
    if (!std::filesystem::is_regular_file(path, error)) return false;
    size = std::filesystem::file_size(path, error);
    return !error && size > 0 && size < 4294967295u;
}

} // namespace

void RelaySelectionCpuBudget::Balance() {
    Registration().BalanceCpuBudget();
}

InnerRelaySelector& InnerRelaySelector::The() {
    static InnerRelaySelector selector;
    return selector;
}

InnerRelaySelector::InnerRelaySelector() : quarantined(OptionsManager::The().GetIsQuarantined()) {
    // The host selector's lines go to the relay-selection debug log.
    HostSelectorLog::SetDefaultWriter(
        [](std::string_view line) { Registration().RelaySelectMessage(line); });
}

InnerRelaySelector::~InnerRelaySelector() = default;

void InnerRelaySelector::Reset() {
    hostSelector.reset();
    dnsReply.clear();
    stage = NotStarted;
    quarantined = OptionsManager::The().GetIsQuarantined();
    affiliation.clear();
    RegistrationManager::Control().SetAffilliatedTo("");
}

void InnerRelaySelector::ClearIPResetCount() {
    m_ipResetCount = 0;
}

void InnerRelaySelector::StartSelection(bool viaLocal, const URLInfo& url,
                                        const FileLocation& dataFolder) {
    OptionsManager& options = OptionsManager::The();
    ControlManager& control = RegistrationManager::Control();
    viaLocalRelay = viaLocal;
    registrationUrlText = UTF8ToStd(url.UText());
    registrationUrl = std::make_unique<URLInfo>(StdToUTF8Ref(registrationUrlText));
    nearbyRelayFound = false;
    affiliationsExhausted = false;
    routesTried = 0;
    quarantined = options.GetIsQuarantined();
    selected = HostSelectorEntry();
    lastIPChange = control.IPChanged(Registration().Now());

    automatic = options.GetRelaySelectAutomatic() &&
                (!viaLocalRelay || options.GetRelayEnableAutomaticSelect());
    recentRelay = IsRecentRelay();

    const std::string list =
        quarantined ? options.QuarantineModeRelayList() : options.FailoverRelayList();
    const std::string single = UTF8ToStd(
        (quarantined ? options.FailoverRelayUrlByAddr() : options.FailoverRelayUrl()).UText());
    StartList(FailoverList(), list);
    FailoverUrl() = FailoverList().IsExhausted() ? PassTrimmed(single) : std::string();

    ProxyList().initialized = false;
    affiliation.clear();
    control.SetAffilliatedTo("");

    if (automatic) {
        const std::string seek = ProcessedAffiliationSeekList(options.GetAffiliationSeekList());
        affiliationLoop.SetText(seek);
        affiliationLoop.StartCommon(';', "*");
        if (!seek.empty())
            RelayRegistrationMessage("Initializing automatic selection with affiliations", seek);
        else
            RelayRegistrationMessage("Initializing automatic selection.", seek);
        dnsReply.clear();
        try {
            const FileLocation file = dataFolder.Child(StdToUTF8Ref(cStoredRelayListName));
            std::uintmax_t size = 0;
            if (StoredRelayListReadable(file, size)) {
                std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
                Buffer buffer(Data(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
                GetZELAgentDNSReply(file, buffer);
                bytes.resize(static_cast<std::size_t>(buffer.Cursor() - bytes.data()));
                dnsReply = std::move(bytes);
            }
        } catch (const std::exception&) {
            dnsReply.clear();
        }
        NextSelection();
    } else {
        RelayRegistrationMessage(
            options.GetRelaySelectAutomatic()
                ? "Initializing manual selection for local relay without relay enable "
                  "automatic selection setting."
                : "Initializing manual selection.");
        stage = Primary;
        StartList(ManualList(),
                  quarantined ? options.ManualRelayListByAddr() : options.ManualRelayList());
    }
}

void InnerRelaySelector::NextSelection() {
    OptionsManager& options = OptionsManager::The();
    ControlManager& control = RegistrationManager::Control();
    selected = HostSelectorEntry();
    const StopInterruptor interruptor(control);
    try {
        const std::string group = affiliationLoop.GetStringItem();
        affiliation = UnaffiliatedRelay(group) ? std::string() : group;
        std::set<std::string> unresolved;
        std::vector<HostSelectorEntry> candidates = MakeZELAgentHostListAutomatic(
            ConstData(dnsReply.data(), static_cast<std::uint32_t>(dnsReply.size())),
            [&interruptor] { interruptor.ThrowOnStopRequest(); }, RegistrationUrl(), group,
            unresolved);
        if (Registration().LogDetail() >= 300) {
            for (const std::string& name : unresolved)
                RelayRegistrationMessage("The hostname '" + name + "' cannot be resolved");
            if (candidates.empty()) {
                RelayRegistrationMessage("Empty host list. Possible name resolution problem.");
            } else {
                RelayRegistrationMessage(UnaffiliatedRelay(group)
                                             ? std::string("Seeking unaffiliated relay.")
                                             : "Seeking '" + group + "' affiliated relay.");
                for (const HostSelectorEntry& entry : candidates)
                    RelayRegistrationMessage("  host: " + entry.hostName +
                                             " priority:" + std::to_string(entry.priority) +
                                             " weight:" + std::to_string(entry.weight));
            }
        }
        EraseAddresses(candidates, control.GetCurrentIPAddressList().Addresses());
        if (const auto gateway =
                EvaluatedAddress("addresses of gateway lists of adapters of network")) {
            if (const auto mask = EvaluatedAddress("subnet masks of adapters whose (exists "
                                                   "address of gateway lists of it) of network"))
                SetDistanceBySubnet(candidates, *gateway, *mask);
        }
        const HostSelectorEntry& last = LastSelectedHostSelectorEntry();
        hostSelector.reset();
        hostSelector = std::make_unique<HostSelector>(
            candidates, options.GetRelaySelectMaximumTTLToPing(),
            TimeInterval(options.GetRelaySelectPingDelayMicroSeconds()),
            last.hostName.empty() ? HostSelectorEntry() : last,
            options.GetRelaySelectPingMinimalRepetitionCounts(),
            TimeInterval(
                static_cast<std::int64_t>(options.GetRelaySelectMaxPingResponseMilliseconds()) *
                1000),
            Registration().RelaySelectionTransport(), &budget, nullptr);
        hostSelector->SetupListeningSockets(options.GetIPFamilyPreferred());
        stage = Automatic;
    } catch (const std::exception&) {
        stage = Failover;
        affiliation.clear();
        ProxyList().initialized = false;
    }
}

void InnerRelaySelector::CheckForIPChanged() {
    if (!OptionsManager::The().GetRelaySelectDelayOnIPChange()) return;
    const Instant changed = RegistrationManager::Control().IPChanged(Registration().Now());
    if (changed == lastIPChange) return;
    lastIPChange = changed;
    if (m_ipResetCount < 5) {
        ++m_ipResetCount;
        throw ResetRelaySelection();
    }
}

void InnerRelaySelector::DropAutomaticState() {
    hostSelector.reset();
    dnsReply.clear();
}

bool InnerRelaySelector::DoSelectionLoop(bool allowRetry, bool& needRetry,
                                         ClientMeasureLogger& logger) {
    needRetry = false;
    // No proxy and no credentials.
    AuthenticationHandler handler = BuildAuthenticationHandlerFromProxyList(true);
    // After an error of a registration attempt the next candidate is taken, the failed one
    // staying selected until a reachable one replaces it.
    bool takeNext = false;
    for (;;) {
        try {
            if (RegistrationManager::Control().GetStopRequest()) break;
            if (selected.hostName.empty() || takeNext) {
                if (!hostSelector) break;
                HostSelectorEntry candidate = hostSelector->SelectHost();
                takeNext = false;
                RelayRegistrationMessage(
                    "Selection loop: host: " + candidate.hostName +
                    " - Min distance: " + std::to_string(candidate.distanceLow) +
                    " - Max distance: " + std::to_string(candidate.distanceHigh) + ".");
                if (candidate.distanceHigh == 255) continue;
                selected = std::move(candidate);
                nearbyRelayFound = true;
                continue;
            }
        } catch (const NoMoreHosts&) {
            break;
        } catch (const DebuggableException& error) {
            if (Registration().LogDetail() > 3)
                RelayRegistrationMessage(
                    std::string("error in DoSelectionLoop around SelectHost (") + error.what() +
                    ")");
            break;
        } catch (...) {
            RelayRegistrationMessage("Unknown error in DoSelectionLoop around SelectHost");
            break;
        }
        try {
            needRetry = true;
            bool rejected = false, forwardFailed = false, badResponse = false;
            if (Register(viaLocalRelay, recentRelay, selected, RegistrationUrl(), rejected,
                         forwardFailed, badResponse, logger, handler)) {
                RelayRegistrationMessage("Registration ok.");
                return true;
            }
            RelayRegistrationMessage("Registration error.");
            if (forwardFailed && !allowRetry) ++routesTried;
            if (allowRetry && !rejected) return false;
            if (badResponse && viaLocalRelay) {
                viaLocalRelay = false;
                return false;
            }
            selected = HostSelectorEntry();
            return false;
        } catch (...) {
            takeNext = true;
        }
    }
    if (!affiliationLoop.Next()) {
        affiliationsExhausted = true;
    } else {
        NextSelection();
        affiliationsExhausted = false;
    }
    return false;
}

bool InnerRelaySelector::RegisterWithRelayUrl(const URLPath& url, bool& rejected, bool& badResponse,
                                              ClientMeasureLogger& logger) {
    if (RegisterWithUrl(url, viaLocalRelay, recentRelay, RegistrationUrl(), rejected, badResponse,
                        logger))
        return true;
    RelayRegistrationMessage("Failed registration attempt");
    return false;
}

bool InnerRelaySelector::DoPrimary(bool& rejected, bool& badResponse, ClientMeasureLogger& logger) {
    return RegisterWithRelayUrl(OptionsManager::The().PrimaryDownloadRelayUrl(), rejected,
                                badResponse, logger);
}

bool InnerRelaySelector::DoSecondary(bool& rejected, bool& badResponse,
                                     ClientMeasureLogger& logger) {
    return RegisterWithRelayUrl(OptionsManager::The().SecondaryDownloadRelayUrl(), rejected,
                                badResponse, logger);
}

bool InnerRelaySelector::DoManualSelect(const URLPath& url, bool& rejected, bool& badResponse,
                                        ClientMeasureLogger& logger) {
    return RegisterWithRelayUrl(url, rejected, badResponse, logger);
}

bool InnerRelaySelector::DoFailover(const URLPath& url, bool& rejected, bool& badResponse,
                                    ClientMeasureLogger& logger) {
    return RegisterWithRelayUrl(url, rejected, badResponse, logger);
}

bool InnerRelaySelector::DoRoot(bool& rejected, bool& badResponse, ClientMeasureLogger& logger) {
    if (viaLocalRelay) {
        RelayRegistrationMessage("Going indirect to root.");
        OptionsManager::The().SetConfigurationMain(true);
    } else {
        RelayRegistrationMessage("Going direct.");
        OptionsManager::The().SetConfigurationMain(false);
    }
    AuthenticationHandler handler = BuildAuthenticationHandlerFromProxyList(viaLocalRelay);
    return RegisterFromConfigurationAndSetSelectedHostToMain(RegistrationUrl(), rejected,
                                                             badResponse, logger, handler);
}

void InnerRelaySelector::InitializeProxyListFor(const URLPath& url) {
    if (!ProxyList().initialized) InitializeProxyList(url, ProxyList());
}

bool InnerRelaySelector::StayAfterFailure(Stage current, bool allowRetry, bool rejected,
                                          bool badResponse) {
    if (allowRetry && !rejected) return true;
    if (badResponse && viaLocalRelay) {
        viaLocalRelay = false;
        return true;
    }
    RelayProxyList& proxies = ProxyList();
    if (!rejected && proxies.current < proxies.routes.size() &&
        ++proxies.current < proxies.routes.size())
        return true;
    if (current == Manual && ManualList().Next()) {
        proxies.initialized = false;
        return true;
    }
    if (current == Failover && FailoverList().Next()) {
        proxies.initialized = false;
        return true;
    }
    proxies.initialized = false;
    return false;
}

bool InnerRelaySelector::RelaySelect(bool allowRetry, bool& needRetry,
                                     ClientMeasureLogger& logger) {
    OptionsManager& options = OptionsManager::The();
    needRetry = true;
    switch (stage) {
    case NotStarted:
        throw RelaySelectorNotStarted();
    case Automatic:
        RelayRegistrationMessage("InnerRelaySelector Starting.");
        CheckForIPChanged();
        if (DoSelectionLoop(allowRetry, needRetry, logger)) {
            RelayRegistrationMessage("Finished (selected nearby relay).");
            stage = Finished;
            DropAutomaticState();
            RegistrationManager::Control().SetAffilliatedTo(affiliation);
            affiliation.clear();
            return true;
        }
        if (routesTried < options.GetAutomaticRoutesToTryBeforeFailover() && !affiliationsExhausted)
            return false;
        // The automatic stage is over: the same call passes the skips of the primary, secondary
        // and manual stages on its way to the failover stage.
        DropAutomaticState();
        affiliation.clear();
        ProxyList().initialized = false;
        stage = Primary;
        [[fallthrough]];
    case Primary:
    case Secondary:
    case Manual:
    case Failover:
        break;
    case Root: {
        RelayRegistrationMessage("InnerRelaySelector ROOT.");
        CheckForIPChanged();
        bool rejected = false, badResponse = false;
        bool ok = false;
        const std::string& fallback = options.FallbackServer();
        if (!fallback.empty()) {
            RelayRegistrationMessage("InnerRelaySelector ROOT: Fallback Relay selected.");
            const std::string url = ManualRelayUrlText(fallback);
            InitializeProxyListFor(URLPath(StdToUTF8Ref(url)));
            stage = Finished;
            ok = DoManualSelect(URLPath(StdToUTF8Ref(url)), rejected, badResponse, logger);
        } else {
            RelayRegistrationMessage("InnerRelaySelector ROOT: ROOT selected.");
            InitializeProxyListFor(URLPath(StdToUTF8Ref(registrationUrlText)));
            stage = Finished;
            ok = DoRoot(rejected, badResponse, logger);
        }
        if (ok) {
            RelayRegistrationMessage("Finished (selected root).");
            return true;
        }
        if (StayAfterFailure(Root, allowRetry, rejected, badResponse))
            stage = Root;
        else
            RelayRegistrationMessage("Finished (no relay selected).");
        return false;
    }
    case Finished:
        RelayRegistrationMessage("InnerRelaySelector FINISHED.");
        throw RelaySelectorFinished();
    default:
        needRetry = false;
        return false;
    }

    // Stages 2 to 5.
    while (stage >= Primary && stage <= Failover) {
        const Stage current = stage;
        const char* name = current == Primary     ? "PRIMARY"
                           : current == Secondary ? "SECONDARY"
                           : current == Manual    ? "MANUAL"
                                                  : "FAILOVER";
        std::string address;
        bool skip = false;
        std::string skipReason;
        if (current != Failover) {
            if (quarantined) {
                stage = static_cast<Stage>(current + 1);
                continue;
            }
            if (nearbyRelayFound || automatic) {
                skip = true;
                skipReason = "automatic relay selection active.";
            } else if (current == Manual) {
                const std::string item =
                    ManualList().IsExhausted() ? std::string() : ManualList().GetStringItem();
                if (item.empty()) {
                    skip = true;
                    skipReason = "manual address list empty.";
                } else {
                    address = ManualRelayUrlText(item);
                }
            } else {
                address = UTF8ToStd((current == Primary ? options.PrimaryDownloadRelayUrl()
                                                        : options.SecondaryDownloadRelayUrl())
                                        .UText());
                if (address.empty()) {
                    skip = true;
                    skipReason = current == Primary ? "missing __RelayServer1 option setting"
                                                    : "missing __RelayServer2 option setting";
                }
            }
            if (skip) {
                if ((Registration().LogDetail() > 3))
                    RelayRegistrationMessage(std::string("InnerRelaySelector ") + name +
                                             " skipped: " + skipReason);
                stage = static_cast<Stage>(current + 1);
                continue;
            }
        } else {
            const std::string item =
                FailoverList().IsExhausted() ? std::string() : FailoverList().GetStringItem();
            if (item.empty() && FailoverUrl().empty()) {
                RelayRegistrationMessage(
                    "InnerRelaySelector FAILOVER skipped: failover address list empty.");
                stage = Root;
                return RelaySelect(allowRetry, needRetry, logger);
            }
            address = !FailoverUrl().empty() ? FailoverUrl() : ManualRelayUrlText(item);
        }
        RelayRegistrationMessage(std::string("InnerRelaySelector ") + name + ".");
        if (current == Failover)
            RelayRegistrationMessage("InnerRelaySelector::ATTEMPT_FAILOVER on relay:", address);
        CheckForIPChanged();
        const URLPath url(StdToUTF8Ref(address));
        InitializeProxyListFor(url);
        bool rejected = false, badResponse = false;
        bool ok = false;
        switch (current) {
        case Primary:
            ok = DoPrimary(rejected, badResponse, logger);
            break;
        case Secondary:
            ok = DoSecondary(rejected, badResponse, logger);
            break;
        case Manual:
            ok = DoManualSelect(url, rejected, badResponse, logger);
            break;
        default:
            ok = DoFailover(url, rejected, badResponse, logger);
            break;
        }
        if (ok) {
            RelayRegistrationMessage(current == Primary     ? "Finished (selected primary)."
                                     : current == Secondary ? "Finished (selected secondary)."
                                     : current == Manual    ? "Finished (manual select)."
                                                            : "Finished (selected failover).");
            stage = Finished;
            return true;
        }
        if (!StayAfterFailure(current, allowRetry, rejected, badResponse))
            stage = static_cast<Stage>(current + 1);
        return false;
    }
    if (stage == Root) return RelaySelect(allowRetry, needRetry, logger);
    return false;
}

std::string ProcessedAffiliationSeekList(std::string_view seekList) {
    std::string text = Ascii::LowerCase(ConstData(seekList));
    std::replace(text.begin(), text.end(), '.', '_');
    return PassTrimmed(text);
}

std::vector<HostSelectorEntry> MakeZELAgentHostListAutomatic(ConstData reply,
                                                             const std::function<void()>& stopCheck,
                                                             const URLInfo& registrationUrl,
                                                             std::string_view group,
                                                             std::set<std::string>& unresolved) {
    if (reply.Size() == 0) return {};
    const std::string domain = ComputeDomainName(registrationUrl);
    const std::string service = ComputeMastheadName(registrationUrl);
    std::string serviceName;
    try {
        if (UnaffiliatedRelay(group)) {
            serviceName = service;
        } else {
            const std::string utf8 = std::string(group) + "." + service;
            const auto converted = Transcoder<IANANamedTextEncoding, UTF8>(
                GetZQVNamedTextEncoding())(StdToUTF8Ref(utf8), CharacterSet::Stop);
            serviceName.assign(reinterpret_cast<const char*>(converted.begin()),
                               converted.SizeInUnits());
        }
    } catch (const std::exception&) {
        if (Registration().LogDetail() >= 300)
            RelayRegistrationMessage(
                "The specified affiliation service name can't be used because it "
                "contains characters invalid in the ZQV encoding.",
                std::string(group) + "." + service);
        return {};
    }
    return MakeHostListFromServiceReply(
        ConstData(std::string_view(serviceName)), ConstData(std::string_view(domain)), reply,
        Registration().Now(), GetResolveHostAddressesOrderingMode(), unresolved, stopCheck);
}

bool IsRecentRelay() {
    try {
        bool found = false;
        const AutoUString<UTF8> location = UnixPlatform::ZELServerClientRegister().GetString(
            StdToUTF8Ref("RegistrationList Location"), found);
        if (!found) return false;
        const std::string path = UTF8ToStd(location.Ref());
        if (path.empty()) return false;
        std::error_code error;
        const auto modified = std::filesystem::last_write_time(path, error);
        if (error) return false;
        // Seconds in decimal, at least an hour; three days when the setting is absent.
        std::uint64_t age = 259200;
        const AutoUString<UTF8> text = ZELClientSettingStore().GetString(
            StdToUTF8Ref("_Quennet_ClientRegister_IsDescendantExpirationAge"), found);
        if (found) {
            const std::string digits = PassTrimmed(UTF8ToStd(text.Ref()));
            age = 0;
            const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), age);
            if (parsed.ec != std::errc()) age = 0;
            if (age < 3600) age = 3600;
        }
        const auto now = std::filesystem::file_time_type::clock::now();
        return modified >= now - std::chrono::seconds(static_cast<std::int64_t>(
                                     std::min<std::uint64_t>(age, 1ULL << 40)));
    } catch (const std::exception&) {
        return false;
    }
}
