// The options manager: refreshes with their change tracking, derived values, proxy values and the
// one-option accessors.
#include "agent/control/options/OptionsManager.h"

#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionIds.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/net/SocketHelpers.h"
#include "foundation/io/platformhelpers/MainThread.h"

#include <exception>
#include <strings.h>

namespace {

OptionValues* installedValues = nullptr;

// Stores `fresh` into `kept` when they differ and marks `changed`.
template <class T>
void CheckAndUpdate(T& kept, const T& fresh, bool& changed) {
    if (kept == fresh) return;
    kept = fresh;
    changed = true;
}

std::string DiagnosticText(const std::exception& failure) {
    return failure.what();
}

ResolveHostAddressesOrderingMode ModeOf(const std::string& text) {
    return SocketHelpers::GetEnumResolveHostAddressesOrderingModeFromOptionString(
        EncodingCast<UStringRef<UTF8>>(text.c_str()));
}

constexpr const char* cPowerSaveTimeoutNames[6] = {
    "_ZELClient_Resource_PowerSaveTimeout0", "_ZELClient_Resource_PowerSaveTimeout1",
    "_ZELClient_Resource_PowerSaveTimeout2", "_ZELClient_Resource_PowerSaveTimeout3",
    "_ZELClient_Resource_PowerSaveTimeout4", "_ZELClient_Resource_PowerSaveTimeout5"};
constexpr std::uint32_t cDefaultPowerSaveTimeoutMinutes[6] = {10, 20, 60, 720, 1440, 2880};

} // namespace

OptionsManager& OptionsManager::The() {
    RequireMainThread();
    if (!installedValues) throw OptionCacheMissing();
    static OptionsManager instance(*installedValues);
    return instance;
}

void OptionsManager::InstallOptionValues(OptionValues& values) {
    installedValues = &values;
}

bool OptionsManager::HasOptionValues() {
    return installedValues != nullptr;
}

OptionsManager::OptionsManager(OptionValues& values)
    : values(values), global(values.GlobalOptions()) {
    SetEvaluationSpeed(Idle);
    RefreshRealtimeControls();
}

void OptionsManager::RefreshRealtimeControls() {
    values.RefreshOptions();
    std::uint32_t* const timed[] = {&m_timeWorkIdle,
                                    &m_timeSleepIdle,
                                    &m_timeWorkNormal,
                                    &m_timeSleepNormal,
                                    &m_timeWorkUI,
                                    &m_timeSleepUI,
                                    &m_timeWorkFastHashVerify,
                                    &m_timeSleepFastHashVerify,
                                    &m_slowTrickleSleep,
                                    &m_interruptSeconds,
                                    &m_actionTimePercent,
                                    &m_entitlement};
    // The twelve rows from _ZELClient_Resource_WorkIdle on, in this order.
    NumericOptionId id = OptionIds::cResourceWorkIdle;
    for (std::uint32_t* kept : timed)
        *kept = values.GetOptionValueNumeric(id++);
    m_useCpuTime = values.GetOptionValueBoolean(OptionIds::cResourceUseCpuTime);
    m_flushWorkingSetSeconds =
        values.GetOptionValueNumeric(OptionIds::cResourceFlushWorkingSetSeconds);
    m_enablePowerSaveMode =
        values.GetSettingValueBoolean("_ZELClient_Resource_PowerSaveEnable", false);
    m_enablePowerSaveDeepSleepMode =
        values.GetSettingValueBoolean("_ZELClient_Resource_PowerSaveDeepSleepEnable", false);
    for (int level = 0; level < 6; ++level)
        m_powerSaveTimeoutMinutes[level] = values.GetSettingValueNumeric(
            cPowerSaveTimeoutNames[level], 0, 4294967295u, cDefaultPowerSaveTimeoutMinutes[level]);
    ControlManager::The().UpdateAccelerateForPendingMessage();
}

std::uint32_t OptionsManager::SelectedTime(bool work) const {
    switch (m_evaluationSpeed) {
    case Normal:
        return work ? m_timeWorkNormal : m_timeSleepNormal;
    case UserInterface:
        return work ? m_timeWorkUI : m_timeSleepUI;
    case FastHashVerify:
        return work ? m_timeWorkFastHashVerify : m_timeSleepFastHashVerify;
    default:
        return work ? m_timeWorkIdle : m_timeSleepIdle;
    }
}

std::uint32_t OptionsManager::GetActionWork() const {
    const std::uint32_t work = SelectedTime(true) * m_actionTimePercent / 100;
    return work < 1 ? 1 : work;
}

std::uint32_t OptionsManager::GetActionSleep() const {
    return SelectedTime(false) * m_actionTimePercent / 100;
}

bool OptionsManager::RefreshQueryControls() {
    bool changed = false;
    std::uint32_t* const kept[] = {&queryIdleTimeout,    &querySleepTime,
                                   &queryWorkTime,       &queryInterruptSeconds,
                                   &queryMOMaxQueryTime, &queryNMOMaxQueryTime};
    // The six rows from _ZELClient_Query_IdleTimeout on, in this order.
    NumericOptionId id = OptionIds::cQueryIdleTimeout;
    for (std::uint32_t* value : kept)
        CheckAndUpdate(*value, values.GetOptionValueNumeric(id++), changed);
    CheckAndUpdate(reportEncryption, GetReportEncryption(), changed);
    return changed;
}

bool OptionsManager::RefreshHttpServerControls() {
    bool changed = false;
    CheckAndUpdate(currentHttpServerIsEnable,
                   values.GetOptionValueBoolean(OptionIds::cVornhiveEnabled) &&
                       !values.GetOptionValueBoolean(OptionIds::cVornhiveIsPassive),
                   changed);
    CheckAndUpdate(currentHttpServerMaxConnections,
                   values.GetOptionValueNumeric(OptionIds::cHTTPServerMaxConnections), changed);
    CheckAndUpdate(currentHttpServerHostName,
                   values.GetOptionValueString(OptionIds::cHTTPServerHostName), changed);
    CheckAndUpdate(currentHttpServerMaxRequestLineLength,
                   values.GetOptionValueNumeric(OptionIds::cHTTPServerMaxRequestLineLength),
                   changed);
    CheckAndUpdate(currentHttpServerReadTimeOut,
                   values.GetOptionValueNumeric(OptionIds::cHTTPServerReadTimeOut), changed);
    CheckAndUpdate(currentHttpServerWriteTimeOut,
                   values.GetOptionValueNumeric(OptionIds::cHTTPServerWriteTimeOut), changed);
    CheckAndUpdate(currentHttpServerThrottleKBPS,
                   values.GetOptionValueNumeric(OptionIds::cHTTPServerThrottleKBPS), changed);
    CheckAndUpdate(currentHttpServerBindAddressList,
                   values.GetOptionValueString(OptionIds::cHTTPServerBindAddressList), changed);
    CheckAndUpdate(currentHttpServerUseKeepAlive,
                   values.GetOptionValueBoolean(OptionIds::cHTTPServerUseKeepAlive), changed);
    return changed;
}

bool OptionsManager::RefreshPeerControls() {
    bool changed = false;
    CheckAndUpdate(peerIsPassive, values.GetOptionValueBoolean(OptionIds::cVornhiveIsPassive),
                   changed);
    CheckAndUpdate(peerClientPriority, values.GetOptionValueNumeric(OptionIds::cVornhivePriority),
                   changed);
    CheckAndUpdate(peerRequestTimeout,
                   values.GetOptionValueNumeric(OptionIds::cVornhiveResponseTimeoutSeconds),
                   changed);
    CheckAndUpdate(peerWaitingRemote,
                   values.GetOptionValueNumeric(OptionIds::cVornhiveWaitingRemoteTimeoutSeconds),
                   changed);
    CheckAndUpdate(peerDownloadTimeout,
                   values.GetOptionValueNumeric(OptionIds::cVornhiveSendDownloadTimeoutSeconds),
                   changed);
    CheckAndUpdate(peerMulticastIntervalMillis,
                   values.GetOptionValueNumeric(OptionIds::cVornhiveMulticastIntervalMilliseconds),
                   changed);
    CheckAndUpdate(peerDebugOutPath,
                   values.GetOptionValueFileLocation(OptionIds::cVornhiveDebugOutPath), changed);
    CheckAndUpdate(peerMaxLogSize, values.GetOptionValueNumeric(OptionIds::cVornhiveMaxLogSize),
                   changed);
    CheckAndUpdate(peerUseNoSpaceDownload,
                   values.GetOptionValueBoolean(OptionIds::cVornhiveUseNoSpaceDownload), changed);
    return changed;
}

bool OptionsManager::LoadGlobalProxyAuthSettings(bool& found, bool) {
    found = false;
    return false;
}

bool OptionsManager::RefreshCommunicationControls(bool interactive) {
    bool changed = false;
    bool found = false;
    if (LoadGlobalProxyAuthSettings(found, interactive)) {
        CheckAndUpdate(proxyUser, proxyGlobalUser, changed);
        CheckAndUpdate(proxyPass, proxyGlobalPass, changed);
        CheckAndUpdate(proxyDomain, proxyGlobalDomain, changed);
    } else {
        CheckAndUpdate(proxyUser, values.GetOptionValueString(OptionIds::cCommProxyUser), changed);
        try {
            CheckAndUpdate(proxyPass, values.GetOptionValueString(OptionIds::cCommProxyPass),
                           changed);
            logProxyPasswordFailure = true;
        } catch (const std::exception& failure) {
            if (logProxyPasswordFailure) {
                logProxyPasswordFailure = false;
                values.LogEntry("Error reading proxy password setting: " + DiagnosticText(failure));
            }
        }
        proxyDomain.clear();
    }
    CheckAndUpdate(proxyServer, values.GetOptionValueString(OptionIds::cCommProxyServer), changed);
    CheckAndUpdate(ipFamilyPreferred,
                   ModeOf(values.GetOptionValueString(OptionIds::cCommIPCommunicationsMode)),
                   changed);
    CheckAndUpdate(
        proxyPort,
        static_cast<std::uint16_t>(values.GetOptionValueNumeric(OptionIds::cCommProxyPort)),
        changed);
    CheckAndUpdate(useAutoProxyDetect,
                   values.GetOptionValueBoolean(OptionIds::cCommProxyAutoDetect), changed);
    return changed;
}

void OptionsManager::RefreshObfuscatedKeys() {
    try {
        for (StringOptionId id : {49u, 50u, 51u, 52u, 53u, 48u, 2u})
            values.GetOptionValueString(id);
        logObfuscatedKeysFailure = true;
    } catch (const std::exception& failure) {
        if (!logObfuscatedKeysFailure) return;
        logObfuscatedKeysFailure = false;
        values.LogEntry("Refresh of password settings failed: " + DiagnosticText(failure));
    }
}

std::uint32_t OptionsManager::GetMaxRegisterAttemptDelaySeconds() {
    const std::uint32_t maximum =
        values.GetOptionValueNumeric(OptionIds::cRegisterAttemptMaxDelaySeconds);
    const std::uint32_t minimum = GetMinRegisterAttemptDelaySeconds();
    return maximum < minimum ? minimum : maximum;
}

std::uint8_t OptionsManager::GetRelaySelectMaximumTTLToPing() {
    return static_cast<std::uint8_t>(
        values.GetOptionValueNumeric(OptionIds::cRelaySelectMaximumTTLToPing));
}
std::uint8_t OptionsManager::GetRelaySelectManualMaximumTTLToPing() {
    return static_cast<std::uint8_t>(
        values.GetOptionValueNumeric(OptionIds::cRelaySelectManualMaximumTTLToPing));
}
std::uint8_t OptionsManager::GetPersistentConnectionRetries() {
    return static_cast<std::uint8_t>(
        values.GetOptionValueNumeric(OptionIds::cPersistentConnectionRetryLimit));
}

std::string OptionsManager::GetThrottleGroup() {
    if (values.IsOptionPresent(OptionIds::cDownloadThrottleGroup))
        return values.GetOptionValueString(OptionIds::cDownloadThrottleGroup);
    return std::to_string(ComputerId());
}

bool OptionsManager::GetActionLocale(std::string& out) {
    if (!values.IsOptionPresent(OptionIds::cActionManagerLocale)) return false;
    out = values.GetOptionValueString(OptionIds::cActionManagerLocale);
    return true;
}

bool OptionsManager::GetEnableSideLineOptimization() {
    if (sideLineOptimization < 0)
        sideLineOptimization =
            values.GetOptionValueBoolean(OptionIds::cResourceEnableSideLineOptimization) ? 1 : 0;
    return sideLineOptimization == 1;
}

bool OptionsManager::GetRelayPersistentConnectionEnabled() {
    return values.GetOptionValueBoolean(OptionIds::cRelayPersistentConnectionOpenParent) ||
           values.GetOptionValueBoolean(OptionIds::cPellmarchPersistentConnectionOpenParent);
}

OptionsManager::ReportEncryption OptionsManager::GetReportEncryption() {
    const std::string text = values.GetOptionValueString(OptionIds::cReportEncryption);
    if (strcasecmp(text.c_str(), "required") == 0) return EncryptionRequired;
    if (strcasecmp(text.c_str(), "optional") == 0) return EncryptionOptional;
    return EncryptionNone;
}

bool OptionsManager::QuarantineWhitelist() {
    return values.GetOptionValueBoolean(OptionIds::cRelaySelectQuarantineWhitelist);
}
void OptionsManager::SetQuarantineWhitelist(bool value) {
    values.SetOptionValueBoolean(OptionIds::cRelaySelectQuarantineWhitelist, value);
}

void OptionsManager::LoadAutoProxyServerAndPort() {
    autoProxyServer = global.GetString("AutoProxyServer").value_or("");
    const std::uint32_t port = global.GetUInt32("AutoProxyPort").value_or(0);
    autoProxyPort = static_cast<std::uint16_t>(port <= 65535 ? port : 0);
}

void OptionsManager::LockProxyConfiguration(std::string_view server, std::uint16_t port) {
    const std::string newServer(server);
    if (strcasecmp(newServer.c_str(), autoProxyServer.c_str()) == 0) return;
    proxyConfigChanged = true;
    autoProxyServer = newServer;
    autoProxyPort = port;
    global.SetString("AutoProxyServer", autoProxyServer);
    global.SetUInt32("AutoProxyPort", autoProxyPort);
}

bool OptionsManager::GetProxyConfigChanged() {
    return std::exchange(proxyConfigChanged, false);
}

void OptionsManager::GetRawProxyLists(std::string& proxies, std::string& bypass) {
    proxies = global.GetString("AutoProxyRawProxyList").value_or("");
    bypass = global.GetString("AutoProxyRawBypassList").value_or("");
}

void OptionsManager::SetRawProxyLists(std::string_view proxies, std::string_view bypass) {
    global.SetString("AutoProxyRawProxyList", proxies);
    global.SetString("AutoProxyRawBypassList", bypass);
}

bool OptionsManager::GetRawProxyData(std::string& proxies, std::string& bypass,
                                     bool& tryDirectFirst, bool& tryDirectOnFailure) {
    GetRawProxyLists(proxies, bypass);
    const std::uint32_t tryDirect =
        values.GetOptionValueNumeric(OptionIds::cCommProxyAutoDetectTryDirect);
    tryDirectFirst = tryDirect > 1;
    tryDirectOnFailure = tryDirect == 1;
    return useAutoProxyDetect;
}

#define ZEL_DEFINE_NUMERIC(name, id)                                                               \
    std::uint32_t OptionsManager::name() {                                                         \
        return values.GetOptionValueNumeric(id);                                                   \
    }
#define ZEL_DEFINE_BOOLEAN(name, id)                                                               \
    bool OptionsManager::name() {                                                                  \
        return values.GetOptionValueBoolean(id);                                                   \
    }
#define ZEL_DEFINE_STRING(name, id)                                                                \
    std::string OptionsManager::name() {                                                           \
        return values.GetOptionValueString(id);                                                    \
    }
#define ZEL_DEFINE_FILELOCATION(name, id)                                                          \
    FileLocation OptionsManager::name() {                                                          \
        return values.GetOptionValueFileLocation(id);                                              \
    }
#define ZEL_DEFINE_ACCESSOR(kind, name, id) ZEL_DEFINE_##kind(name, id)
ZEL_OPTION_ACCESSORS(ZEL_DEFINE_ACCESSOR)
