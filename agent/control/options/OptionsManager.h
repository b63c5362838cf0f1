// OptionsManager: the agent's typed front to its settings. Accessors read one option each through
// the option cache; the refreshes copy groups of settings into a snapshot that the rest of the
// agent reads between refreshes and tell whether anything changed. Main thread only.
#pragma once

#include "agent/control/options/OptionValues.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"
#include "relevance/inspectors/actions/ActionLockValue.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The accessors that return one option unchanged: kind, name, option id (setting in comment).
#define ZEL_OPTION_ACCESSORS(X)                                                                    \
    X(NUMERIC, GetClientAPIPollingMilliseconds,                                                    \
      69) /* _ZELClient_ClientAPI_PollingIntervalMilliseconds */                                   \
    X(NUMERIC, GetActiveDirectoryCacheMaxUsers,                                                    \
      70) /* _ZELClient_Inspector_ActiveDirectory_Cache_MaxUsers */                                \
    X(NUMERIC, GetActiveDirectoryRefreshSeconds,                                                   \
      71) /* _ZELClient_Inspector_ActiveDirectory_Refresh_Seconds */                               \
    X(NUMERIC, GetActiveDirectoryUserRefreshSeconds,                                               \
      72)                       /* _ZELClient_Inspector_ActiveDirectory_UserRefresh_Seconds */     \
    X(BOOLEAN, ListenEnable, 8) /* _ZELClient_Comm_ListenEnable */                                 \
    X(BOOLEAN, GetWolForwardingEnabled, 9) /* _ZELClient_Comm_WakeOnLanForwardingEnable */         \
    X(BOOLEAN, GetWolDebugLogging, 10)     /* _ZELClient_Comm_WakeOnLanForwardingDebugLogging */   \
    X(NUMERIC, GetWolForwardingRate, 26) /* _ZELClient_Comm_WakeOnLanForwardingPacketsPerSecond */ \
    X(STRING, GetWolSubnetOverride, 4)   /* _ZELClient_Comm_WakeOnLanSubnetCidrOverride */         \
    X(STRING, GetWolForwardingPassword, 5) /* _ZELClient_Comm_WakeOnLanForwardingSubnetPassword */ \
    X(BOOLEAN, GetGpsEnable, 69)           /* _ZELClient_Resource_GPSEnable */                     \
    X(BOOLEAN, GetCommandPollEnable, 11)   /* _ZELClient_Comm_CommandPollEnable */                 \
    X(NUMERIC, GetCommandPollIntervalSeconds, 27) /* _ZELClient_Comm_CommandPollIntervalSeconds */ \
    X(NUMERIC, GetRelaySelectIntervalSeconds, 28) /* _ZELClient_RelaySelect_IntervalSeconds */     \
    X(NUMERIC, GetRelaySelectMinRetryIntervalSeconds,                                              \
      29) /* _ZELClient_RelaySelect_MinRetryIntervalSeconds */                                     \
    X(NUMERIC, GetRelaySelectMaxRetryIntervalSeconds,                                              \
      30) /* _ZELClient_RelaySelect_MaxRetryIntervalSeconds */                                     \
    X(NUMERIC, GetRelaySelectPingDelayMicroSeconds,                                                \
      33) /* _ZELClient_RelaySelect_PingDelayMicroSeconds */                                       \
    X(NUMERIC, GetRelaySelectMaxPingResponseMilliseconds,                                          \
      34) /* _ZELClient_RelaySelect_MaxPingResponseMilliseconds */                                 \
    X(NUMERIC, GetMinRegisterAttemptDelaySeconds,                                                  \
      36)                                   /* _ZELClient_Register_AttemptMinDelaySeconds */       \
    X(NUMERIC, GetRegisterAttemptCount, 37) /* _ZELClient_Register_AttemptCount */                 \
    X(NUMERIC, GetAutomaticRoutesToTryBeforeFailover,                                              \
      38) /* _ZELClient_Register_AutomaticRoutesToTryBeforeFailover */                             \
    X(STRING, GetAffiliationSeekList, 34) /* _ZELClient_Register_Affiliation_SeekList */           \
    X(BOOLEAN, GetForceHttpsOnRelayCommunication, 59) /* _ZELClient_Comm_ForceHttpsOnRelay */      \
    X(BOOLEAN, GetRelayEnableAutomaticSelect, 12) /* _ZELClient_Relay_EnableAutomaticSelection */  \
    X(BOOLEAN, GetRelaySelectAutomatic, 27)       /* __RelaySelect_Automatic */                    \
    X(BOOLEAN, GetRelaySelectDelayOnIPChange, 38) /* _ZELClient_RelaySelect_DelayOnIPChange */     \
    X(BOOLEAN, GetRelaySelectPingMinimalRepetitionCounts,                                          \
      13)                                       /* _ZELClient_Relay_PingMinimalRepetitionCounts */ \
    X(BOOLEAN, GetDownloadDirectOnFail, 14)     /* _ZELClient_Download_DirectOnFail */             \
    X(BOOLEAN, GetDownloadDirect, 15)           /* _ZELClient_Download_Direct */                   \
    X(BOOLEAN, DownloadMirrorBypass, 16)        /* _ZELClient_Download_MirrorBypass */             \
    X(NUMERIC, MinimumReportInterval, 39)       /* _ZELClient_Report_MinimumInterval */            \
    X(NUMERIC, MinimumAnalysisInterval, 40)     /* _ZELClient_Report_MinimumAnalysisInterval */    \
    X(NUMERIC, GetDownloadRetryMinutes, 41)     /* _ZELClient_Download_RetryMinutes */             \
    X(NUMERIC, GetDownloadRetryLimit, 42)       /* _ZELClient_Download_RetryLimit */               \
    X(NUMERIC, GetDownloadChannelThreshold, 43) /* _ZELClient_Download_ChannelThreshold */         \
    X(BOOLEAN, GetDynamicThrottleEnabled, 17)   /* _ZELClient_Download_DynamicThrottleEnabled */   \
    X(NUMERIC, GetDynamicThrottleMaxBytesPerSecond,                                                \
      44) /* _ZELClient_Download_DynamicThrottleMaxBytesPerSecond */                               \
    X(NUMERIC, GetDynamicThrottleMinBytesPerSecond,                                                \
      45) /* _ZELClient_Download_DynamicThrottleMinBytesPerSecond */                               \
    X(NUMERIC, GetDynamicThrottlePercentage,                                                       \
      46) /* _ZELClient_Download_DynamicThrottlePercentage */                                      \
    X(NUMERIC, GetDownloadLimitBytesPerSecond, 47) /* _ZELClient_Download_LimitBytesPerSecond */   \
    X(NUMERIC, GetDownloadInactivityTimeout, 48)   /* _ZELClient_Download_InactivityTimeout */     \
    X(NUMERIC, GetResistFailureIntervalSeconds,                                                    \
      49) /* _ZELClient_RelaySelect_ResistFailureIntervalSeconds */                                \
    X(NUMERIC, GetUtilitiesCacheLimitMB, 50)     /* _ZELClient_Download_UtilitiesCacheLimitMB */   \
    X(NUMERIC, GetDownloadsCacheLimitMB, 51)     /* _ZELClient_Download_DownloadsCacheLimitMB */   \
    X(NUMERIC, GetDownloadMinimumDiskFreeMB, 52) /* _ZELClient_Download_MinimumDiskFreeMB */       \
    X(NUMERIC, GetDownloadNormalStageDiskLimitMB,                                                  \
      53) /* _ZELClient_Download_NormalStageDiskLimitMB */                                         \
    X(NUMERIC, GetDownloadPreCacheStageDiskLimitMB,                                                \
      54) /* _ZELClient_Download_PreCacheStageDiskLimitMB */                                       \
    X(NUMERIC, GetDownloadCheckAvailabilitySeconds,                                                \
      55)                                /* _ZELClient_Download_CheckAvailabilitySeconds */        \
    X(BOOLEAN, RegisterWith51Relays, 20) /* _ZELClient_RegistrationManager_RegisterWith51Relays */ \
    X(BOOLEAN, GetActionLocaleEnable, 21)          /* _ZELClient_ActionManager_LocaleEnable */     \
    X(NUMERIC, GetRegistrationIntervalSeconds, 59) /* _ZELClient_Register_IntervalSeconds */       \
    X(FILELOCATION, GetCertFile, 3)                /* _ZELClient_Comm_TunnelCertificate */         \
    X(NUMERIC, GetRedirectionSourcePort, 60)       /* _ZELClient_Comm_TunnelRedirectionPort */     \
    X(NUMERIC, GetRedirectionDestPort, 61) /* _ZELClient_Comm_TunnelRedirectionDestinationPort */  \
    X(BOOLEAN, GetSkipInternetActiveTest, 22) /* _ZELClient_Comm_SkipInternetActiveTest */         \
    X(NUMERIC, GetLogDays, 62)                /* _ZELClient_Log_Days */                            \
    X(NUMERIC, GetLogMaxSize, 63)             /* _ZELClient_Log_MaxSize */                         \
    X(BOOLEAN, GetQuietEnable, 24)            /* _ZELClient_Resource_QuietEnable */                \
    X(STRING, GetQuietStartTime, 12)          /* _ZELClient_Resource_QuietStartTime */             \
    X(NUMERIC, GetQuietSeconds, 64)           /* _ZELClient_Resource_QuietSeconds */               \
    X(NUMERIC, GetProxyManualTryDirect, 68)   /* _ZELClient_Comm_ProxyManualTryDirect */           \
    X(STRING, GetInspectorBlacklist, 38)      /* _ZELClient_Inspector_Blacklist */                 \
    X(NUMERIC, GetRelayChainDays, 103)        /* _ZELClient_Relay_Chain_Days */                    \
    X(NUMERIC, GetRestartTimeoutMinutes,                                                           \
      65)                           /* _ZELClient_ActionManager_ForceShutdownAbandonMinutes */     \
    X(BOOLEAN, IsChildDMZRelay, 71) /* _ZELRelay_DMZ_ChildEnable */                                \
    X(STRING, GetDMZParent, 57)     /* __ZELRelay_DMZ_ParentRelay */                               \
    X(BOOLEAN, IsDMISysFirmwareDisabled, 74)       /* _ZELClient_DMI_SysFirmwareDisable */         \
    X(BOOLEAN, GetPersistentConnectionEnabled, 53) /* _ZELClient_PersistentConnection_Enabled */   \
    X(NUMERIC, GetPersistentConnectionRetryInterval,                                               \
      91) /* _ZELClient_PersistentConnection_RetryIntervalSeconds */                               \
    X(STRING, GetPersistentSubnetOverride,                                                         \
      42)                              /* _ZELClient_PersistentConnection_SubnetCidrOverride */    \
    X(BOOLEAN, GetVornhiveEnabled, 54) /* _ZELClient_Vornhive_Enabled */                           \
    X(STRING, GetVornhiveExcludedSubnetList, 59)  /* _ZELClient_Vornhive_ExcludedSubnetList */     \
    X(BOOLEAN, GetVornhiveUseBroadcast, 56)       /* _ZELClient_Vornhive_UseBroadcast */           \
    X(NUMERIC, GetA2ATimeoutIntervalSeconds, 128) /* _ZELClient_A2A_TimeoutSeconds */              \
    X(BOOLEAN, GetForceNotActiositeEvaluation,                                                     \
      75)                                      /* _ZELClient_Comm_ForceNotActionsiteEvaluation */  \
    X(STRING, GetDownloadDirectDomainlist, 58) /* _ZELClient_Download_Direct_Domainlist */         \
    X(STRING, GetDownloadDirectSubnetList, 60) /* _ZELClient_Download_Direct_SubnetList */         \
    X(BOOLEAN, GetDownloadDirectRecovery, 76)  /* _ZELClient_Download_DirectRecovery */            \
    X(BOOLEAN, GetDownloadFastHashVerify, 77)  /* _ZELClient_Download_FastHashVerify */            \
    X(BOOLEAN, GetDownloadResetOnRelaySwitch, 79)   /* _ZELClient_Download_ResetOnRelaySwitch */   \
    X(BOOLEAN, GetClientDownloadUntrustedSites, 60) /* _ZELClient_Download_UntrustedSites */       \
    X(BOOLEAN, GetClientDownloadIgnoreDefaultCaCerts,                                              \
      61)                                           /* _ZELClient_Download_IgnoreDefaultCaCerts */ \
    X(STRING, GetClientDownloadCaCertDirectory, 43) /* _ZELClient_Download_CaCertDirectory */      \
    X(STRING, GetClientDownloadCaCertPath, 44)      /* _ZELClient_Download_CaCertPath */           \
    /* end */

// OptionsManager::The() was called before an option cache was installed.
class OptionCacheMissing : public DebuggableException {};
// The computer id or the registration count could not be stored in the global option store.
class GlobalOptionStoreError : public DebuggableException {};

// What the locked-site rule needs to know of a site.
class LockSiteView {
public:
    virtual ~LockSiteView() = default;
    virtual URL SiteURL() const = 0;
    // The action-site family: the master action site, an operator site or the mailbox site.
    virtual bool IsActionSiteFamily() const = 0;
    virtual bool IsCustomSite() const = 0;
};

class OptionsManager {
public:
    enum EvaluationSpeed : std::uint32_t {
        Idle = 0,
        Normal = 1,
        UserInterface = 2,
        FastHashVerify = 3,
        NoSleep = 4
    };
    enum ReportEncryption : std::uint32_t {
        EncryptionRequired = 0,
        EncryptionOptional = 1,
        EncryptionNone = 2
    };
    enum AskToConnectType : std::uint32_t { cDefaultAskToConnect = 0 };

    // The process's options manager over the installed option values (InstallOptionValues);
    // aborts when called from a thread other than the main thread.
    static OptionsManager& The();
    // Plugs in the option cache and services before the first The(); the caller keeps it alive.
    static void InstallOptionValues(OptionValues& values);
    static bool HasOptionValues();

    // An options manager over `values`, for tests.
    explicit OptionsManager(OptionValues& values);

    void SetEvaluationSpeed(EvaluationSpeed speed) { m_evaluationSpeed = speed; }
    EvaluationSpeed GetEvaluationSpeed() const { return m_evaluationSpeed; }
    void SetHighPriorityActive(bool active) { m_hiPriActive = active; }
    bool GetHighPriorityActive() const { return m_hiPriActive; }

    void RefreshRealtimeControls();
    // Each answers whether a kept value changed.
    bool RefreshQueryControls();
    bool RefreshHttpServerControls();
    bool RefreshPeerControls();
    bool RefreshCommunicationControls(bool interactive);
    void RefreshObfuscatedKeys();

    std::uint32_t GetWorkIdle() const { return m_timeWorkIdle; }
    std::uint32_t GetSleepIdle() const { return m_timeSleepIdle; }
    std::uint32_t GetWorkNormal() const { return m_timeWorkNormal; }
    std::uint32_t GetSleepNormal() const { return m_timeSleepNormal; }
    std::uint32_t GetWorkUI() const { return m_timeWorkUI; }
    std::uint32_t GetSleepUI() const { return m_timeSleepUI; }
    std::uint32_t GetWorkFastHashVerify() const { return m_timeWorkFastHashVerify; }
    std::uint32_t GetSleepFastHashVerify() const { return m_timeSleepFastHashVerify; }
    std::uint32_t GetSlowTrickleSleep() const { return m_slowTrickleSleep; }
    std::uint32_t GetInterruptSeconds() const { return m_interruptSeconds; }
    std::uint32_t GetEntitlement() const { return m_entitlement; }
    bool GetUseCpuTime() const { return m_useCpuTime; }
    std::uint32_t GetFlushWorkingSetSeconds() const { return m_flushWorkingSetSeconds; }
    bool GetPowerSaveEnable() const { return m_enablePowerSaveMode; }
    bool GetPowerSaveDeepSleepEnable() const { return m_enablePowerSaveDeepSleepMode; }
    std::uint32_t GetPowerSaveTimeout(int level) const { return m_powerSaveTimeoutMinutes[level]; }
    std::uint32_t GetPowerSaveTimeout0() const { return m_powerSaveTimeoutMinutes[0]; }
    std::uint32_t GetPowerSaveTimeout1() const { return m_powerSaveTimeoutMinutes[1]; }
    std::uint32_t GetPowerSaveTimeout2() const { return m_powerSaveTimeoutMinutes[2]; }
    std::uint32_t GetPowerSaveTimeout3() const { return m_powerSaveTimeoutMinutes[3]; }
    std::uint32_t GetPowerSaveTimeout4() const { return m_powerSaveTimeoutMinutes[4]; }
    std::uint32_t GetPowerSaveTimeout5() const { return m_powerSaveTimeoutMinutes[5]; }
    std::uint32_t GetQCIdleTimeout() const { return queryIdleTimeout; }
    std::uint32_t GetQCSleepTime() const { return querySleepTime; }
    std::uint32_t GetQCWorkTime() const { return queryWorkTime; }
    std::uint32_t GetQCInterruptSeconds() const { return queryInterruptSeconds; }
    std::uint32_t GetQCMoMaxQueryTime() const { return queryMOMaxQueryTime; }
    std::uint32_t GetQCNmoMaxQueryTime() const { return queryNMOMaxQueryTime; }
    bool GetVornhiveIsPassive() const { return peerIsPassive; }
    std::uint32_t GetVornhivePriority() const { return peerClientPriority; }
    std::uint32_t GetVornhiveResponseTimeout() const { return peerRequestTimeout; }
    std::uint32_t GetVornhiveWaitingRemote() const { return peerWaitingRemote; }
    std::uint32_t GetVornhiveDownloadTimeout() const { return peerDownloadTimeout; }
    std::uint32_t GetVornhiveMulticastIntervalMillis() const { return peerMulticastIntervalMillis; }
    FileLocation GetVornhiveDebugOutPath() const { return peerDebugOutPath; }
    std::uint32_t GetVornhiveMaxLogSize() const { return peerMaxLogSize; }
    bool GetVornhiveUseNoSpaceDownload() const { return peerUseNoSpaceDownload; }
    const std::string& GetProxyUser() const { return proxyUser; }
    const std::string& GetProxyPass() const { return proxyPass; }
    const std::string& GetProxyDomain() const { return proxyDomain; }
    const std::string& GetManualProxyServer() const { return proxyServer; }
    std::uint16_t GetManualProxyPort() const { return proxyPort; }
    const std::string& GetProxyServer() const { return autoProxyServer; }
    std::uint16_t GetProxyPort() const { return autoProxyPort; }
    ResolveHostAddressesOrderingMode GetIPFamilyPreferred() const { return ipFamilyPreferred; }
    bool GetEncryptedProxyCredInUse() const { return encryptedProxyCredInUse; }

    // At least 1.
    std::uint32_t GetActionWork() const;
    std::uint32_t GetActionSleep() const;
    // The maximum delay, raised to the minimum when smaller.
    std::uint32_t GetMaxRegisterAttemptDelaySeconds();
    std::uint8_t GetRelaySelectMaximumTTLToPing();
    std::uint8_t GetRelaySelectManualMaximumTTLToPing();
    std::uint8_t GetPersistentConnectionRetries();
    // The throttle group setting, or the computer id in decimal when it is absent.
    std::string GetThrottleGroup();
    // Copies the action locale into `out` when the setting is present; answers whether it is.
    bool GetActionLocale(std::string& out);
    // Read on the first call only.
    bool GetEnableSideLineOptimization();
    bool GetRelayPersistentConnectionEnabled();
    ReportEncryption GetReportEncryption();
    bool GetUseUrlMoniker() const { return false; }
    AskToConnectType AskToConnect() const { return cDefaultAskToConnect; }
    bool QuarantineWhitelist();
    void SetQuarantineWhitelist(bool value);

    // Stores a client setting's text by name.
    void SetSettingValueString(std::string_view name, std::string_view value) {
        values.SetSettingValueString(name, value);
    }

    // No global proxy credentials exist on this platform: clears `found` and answers false.
    bool LoadGlobalProxyAuthSettings(bool& found, bool interactive);
    void LoadAutoProxyServerAndPort();
    void LockProxyConfiguration(std::string_view server, std::uint16_t port);
    // Answers and clears.
    bool GetProxyConfigChanged();
    void GetRawProxyLists(std::string& proxies, std::string& bypass);
    void SetRawProxyLists(std::string_view proxies, std::string_view bypass);
    // Answers whether automatic proxy detection is on.
    bool GetRawProxyData(std::string& proxies, std::string& bypass, bool& tryDirectFirst,
                         bool& tryDirectOnFailure);

#define ZEL_DECLARE_NUMERIC(name) std::uint32_t name();
#define ZEL_DECLARE_BOOLEAN(name) bool name();
#define ZEL_DECLARE_STRING(name) std::string name();
#define ZEL_DECLARE_FILELOCATION(name) FileLocation name();
#define ZEL_DECLARE_ACCESSOR(kind, name, id) ZEL_DECLARE_##kind(name)
    ZEL_OPTION_ACCESSORS(ZEL_DECLARE_ACCESSOR)
#undef ZEL_DECLARE_ACCESSOR

    // Persisted state, in the global option store unless said otherwise.
    static constexpr std::uint16_t cDefaultListenPort = 6603;
    static constexpr std::uint32_t cDefaultGatherManualOnly = 0;
    static constexpr std::uint32_t cDefaultGatherOnlyDuringUserPeriod = 0;
    static constexpr std::uint32_t cDefaultGatherUserPeriodStart = 21600;
    static constexpr std::uint32_t cDefaultGatherUserPeriodEnd = 79200;
    enum ActionLockController : std::uint8_t { Client = 0, Console = 1, Nobody = 2 };

    // Read from the store while no id is known yet.
    std::uint64_t ComputerId();
    // Raises GlobalOptionStoreError when the id cannot be stored.
    void SetComputerId(std::uint64_t id);
    std::uint32_t GetRegistrationCount();
    // Stored and flushed. Raises GlobalOptionStoreError when the value cannot be stored, or when
    // the flush fails and either _ZELClient_Register_StopOnFlushError is on or the value reads
    // back different; a failed flush that reads back equal is logged and accepted.
    void SetRegistrationCount(std::uint32_t count);
    // Default 1; the setters flush and never raise (failures go to the debug log).
    std::uint32_t GetReportSequenceNumber();
    void SetReportSequenceNumber(std::uint32_t number);
    std::uint32_t GetLastFullReportSequenceNumber();
    void SetLastFullReportSequenceNumber(std::uint32_t number);
    // Kept in whole seconds: a shift is truncated toward zero when stored.
    TimeInterval GetLastKnownClockShift();
    void SetLastKnownClockShift(TimeInterval shift);
    bool GetLastRelaySelectTime(Instant& out);
    void SetLastRelaySelectTime(const Instant& at);
    std::uint16_t ListenPort();
    void SetListenPort(std::uint16_t port, std::string_view wakeOnLanNetInfo);
    const std::string& GetWOLNetInfo() const {
        return wakeOnLanNetInfo;
    }
    bool GatherManualOnly();
    void SetGatherManualOnly(bool manualOnly);
    bool GatherOnlyDuringUserPeriod();
    std::uint32_t GatherUserPeriodStart();
    std::uint32_t GatherUserPeriodEnd();
    // The texts stay valid until the next call of the same getter.
    const std::string& GetLastClientVersionString();
    void SetLastClientVersionString(std::string_view version);
    const std::string& GetRelayVersionString();
    void SetLastRelayVersionString(std::string_view version);
    const std::string& GetRegistrationServerVersionString();
    void SetRegistrationServerVersionString(std::string_view version);
    const std::string& GetServerName();
    void SetServerName(std::string_view name);
    std::uint32_t GetServerId();
    void SetServerId(std::uint32_t id);
    std::uint32_t GetPostponedActionRemindIntervalSeconds();
    void SetPostponedActionRemindIntervalSeconds(std::uint32_t seconds);
    bool GetPostponedActionRemindTime(Instant& out);
    void SetPostponedActionRemindTime(const Instant& at);
    bool GetActiveActionComplete();
    void SetActiveActionComplete(bool complete);
    std::uint64_t GetActiveActionId();
    std::uint8_t GetActiveActionFailureReason();
    void SetActiveActionId(std::uint64_t id, std::uint8_t failureReason);
    bool GetActiveActionFailedState();
    void SetActiveActionFailedState(bool failed);
    std::int32_t GetActiveActionLastWaitExitCode();
    bool GetActiveActionLastWaitExitCodeValid();
    void SetActiveActionLastWaitExitCode(std::int32_t code, bool valid);
    // Read again on every call.
    bool GetIsQuarantined();
    void SetIsQuarantined(bool quarantined);
    bool GetRestartAttempted();
    void SetRestartAttempted(bool attempted);
    std::string GetBootTime();
    void SetBootTime(std::string_view bootTime);
    std::string GetActionPostponedBootTime();
    void SetActionPostponedBootTime(std::string_view bootTime);

    // Fixed after their first call; a missing storage or library path stores the default.
    const FileLocation& StorageLocation();
    const FileLocation& KeyStorageLocation();
    const FileLocation& LibLocation();
    FileLocation GetRevocationLocation();
    // Read again on every call (empty when not set).
    const FileLocation& GetCarbonCopyLocation();
    const FileLocation& GetEncryptedCarbonCopyPath();
    const FileLocation& GetRemoteQueryCarbonCopyLocation();

    // The full-report marker in the global-data folder; failures are ignored.
    bool GetFullReportNeeded();
    void SetFullReportNeeded(bool needed);
    // Copies `source` over the action site's masthead, replacing it whole (a flushed copy renamed
    // over it); false, copying nothing, when it is missing or empty, and false on any failure.
    bool SetActionMasthead(const FileLocation& source);

    // Option-cache values of the last stop and of a failed relevance reset.
    void SetShutdownReason(std::string_view reason);
    void SetRelevanceResetFailed(std::string_view content);

    // Process-lifetime values.
    void SetAuthenticationRequired(bool value) {
        authenticationRequired = value;
    }
    bool GetAuthenticationRequired() const {
        return authenticationRequired;
    }
    void SetRequireTLS12(bool value) {
        requireTLS12 = value;
    }
    bool GetRequireTLS12() const {
        return requireTLS12;
    }
    void SetTranscodeRestartNeeded(bool value) {
        transcodeRestartNeeded = value;
    }
    bool GetTranscodeRestartNeeded() const {
        return transcodeRestartNeeded;
    }
    void SetArchiveAllowUTF8(bool value) {
        archiveAllowUTF8 = value;
    }
    bool ArchiveAllowUTF8() const {
        return archiveAllowUTF8;
    }
    void SetSavedProcessStackLimit(std::uint32_t value) {
        savedProcessStackLimit = value;
    }
    std::uint32_t GetSavedProcessStackLimit() const {
        return savedProcessStackLimit;
    }
    void SetLockAvailableSites(const std::set<URL>& sites) {
        lockAvailSites = sites;
    }
    const std::set<URL>& GetLockAvailableSites() const {
        return lockAvailSites;
    }
    void SetOldLockAvailableSites(const std::set<URL>& sites) {
        oldAvailSites = sites;
    }
    const std::set<URL>& GetOldLockAvailableSites() const {
        return oldAvailSites;
    }

    // The sites that stay available under an action lock: the set holding "ALL" takes in every
    // custom site and the action-site family; otherwise a site's URL must be in the set.
    bool IsLockedSite(const LockSiteView& site) const;
    bool WasLockedSite(const LockSiteView& site) const;
    bool IsLockedSiteEnabled() const {
        return !lockAvailSites.empty();
    }

    // The action lock: "__LockState" holds "true" (locked with no end), "false" (unlocked) or
    // the time the lock ends.
    void SetActionLockController(std::string_view controller);
    ActionLockController GetActionLockController() const {
        return m_actionLockController;
    }
    void SetActionLockOmitSite(std::string_view site);
    bool GetActionLockOmitSite(std::string_view site) const;
    void ResetActionLockOmit() {
        m_omitActionLockList.clear();
    }
    void SetActionLockInitialMastheadValue(std::string_view value) {
        actionLockInitialMastheadValue = std::string(value);
    }
    // Writes "true" for the instant 0, "false" for the instant 0 plus one microsecond and the
    // time text of any other instant.
    bool SetActionLockExpireDate(const Instant& expire, const Instant& effective);
    // False when there is no readable lock state; a value of 64 bytes or more is cleared. Never
    // raises. A dated lock stays dated whatever its date.
    bool GetActionLockExpireDate(ActionLockValue& out);
    // Stores the masthead's initial lock unless a lock state exists.
    void SetActionLockInitial(const Instant& now);
    // Takes over a lock kept in the global option store by older agents.
    void TransferOldActionLock();

    // Placement: on the root server's machine, controlled through a relay or server on this
    // machine, or under the parent at `addrPort`.
    void SetConfigurationRoot();
    void SetConfigurationMain(bool viaLocal);
    void SetConfiguration(bool viaLocal, const URLPath& addrPort);
    bool IsLocalRelayOrServer() const {
        return rootServer || controlViaLocal;
    }
    bool IsControlledThroughLocalRelay() const {
        return controlViaLocal && !rootServer;
    }
    // Takes the scheme, the port (kept when the URL names none) and the authority of the action
    // site's URL.
    void SetActionSiteInfo(const URL& url);
    void GetRelaySelectAddrPort(std::string& out) const {
        out = relaySelectAddrPort;
    }
    void GetActionSiteScheme(std::string& out) const {
        out = actionSiteScheme;
    }

    // The URLs built from the placement. The builders check nothing; before a placement the
    // parent's address is empty.
    void GetRegistrationUrl(URL& out);
    void GetBaseRelayUrl(URL& out);
    void GetLastAttemptedRegistrationUrl(URL& out) const;
    void BuildReportUrl(URL& out);
    void BuildRegistrationUrl(URL& out);
    // The gather program with "?url=" and the site URL, whose space, '#', '&', '+', control
    // and non-ASCII bytes are percent-encoded so that the query stays one parameter; without a
    // control server or mirror, the site URL itself.
    void BuildGatherUrl(bool unused, const URLPath& siteUrl, URL& out);
    void BuildUploadParentRelay(URL& out);
    void BuildLocalDownloadRelayUrl(URL& out);
    void BuildDynamicDownloadRequestUrl(URL& out);
    void BuildDynamicDownloadFileUrl(URL& out);
    void BuildManualRelayUrl(std::string_view host, URL& out);

    // Kept values. A control server that is not empty always ends with "/".
    void SetRelayControlServer(std::string_view server);
    const std::string& RelayControlServer() const {
        return relayControlServer;
    }
    void SetFallbackServer(std::string_view server) {
        fallbackServer = std::string(server);
    }
    const std::string& FallbackServer() const {
        return fallbackServer;
    }
    void SetRegistrationUrl(const URLPath& url) {
        registrationUrl = Owned(url);
    }
    URLPath RegistrationUrl() const {
        return View(registrationUrl);
    }
    void SetReportUrl(const URLPath& url) {
        reportUrl = Owned(url);
    }
    URLPath ReportUrl() const {
        return View(reportUrl);
    }
    void SetMirrorGatherUrl(const URLPath& url) {
        mirrorGatherUrl = Owned(url);
    }
    URLPath MirrorGatherUrl() const {
        return View(mirrorGatherUrl);
    }
    void SetMirrorDownloadUrl(const URLPath& url) {
        mirrorDownloadUrl = Owned(url);
    }
    URLPath MirrorDownloadUrl() const {
        return View(mirrorDownloadUrl);
    }

    // Relay settings in the option cache. The views stay valid until the copy next changes.
    const std::string& PathToDownloadRelayUrl();
    const std::string& PathToReportRelayCGI();
    const std::string& PathToRegistrationRelayCGI();
    const std::string& PathToGatherRelayCGI();
    URLPath PrimaryDownloadRelayUrl();
    URLPath SecondaryDownloadRelayUrl();
    URLPath FailoverRelayUrl();
    URLPath FailoverRelayUrlByAddr();
    const std::string& ManualRelayList();
    const std::string& ManualRelayListByAddr();
    const std::string& FailoverRelayList();
    const std::string& QuarantineModeRelayList();
    // These four carry the effective date of __RelaySelect_Automatic over to what they write.
    void SetPrimaryDownloadRelayUrl(const URLPath& url);
    void SetSecondaryDownloadRelayUrl(const URLPath& url);
    void SetManualRelayList(std::string_view list);
    void SetManualRelayListByAddr(std::string_view list);
    void SetFailoverRelayUrl(const URLPath& url);
    void SetFailoverRelayUrlByAddr(const URLPath& url);
    void SetFailoverRelayList(std::string_view list);
    void SetQuarantineModeRelayList(std::string_view list);

    const URL& GetTechSupportSite();

private:
    std::uint32_t SelectedTime(bool work) const;
    static std::string Owned(const URLPath& path);
    static URLPath View(const std::string& text);
    // S "://" L [":" P]: the loopback address of the preferred family with the site's port.
    std::string LocalBase() const;
    std::string ControlledOrMasthead(const std::string& program, const std::string& masthead);
    const std::string& RefreshedOption(StringOptionId id, std::string& kept);
    void WriteRelayOption(StringOptionId id, std::string& kept, std::string_view value,
                          bool carryDate);

    OptionValues& values;
    EvaluationSpeed m_evaluationSpeed = Idle;
    bool m_hiPriActive = false;
    std::uint32_t m_timeWorkIdle = 0, m_timeSleepIdle = 0, m_timeWorkNormal = 0,
                  m_timeSleepNormal = 0;
    std::uint32_t m_timeWorkUI = 0, m_timeSleepUI = 0, m_timeWorkFastHashVerify = 0,
                  m_timeSleepFastHashVerify = 0;
    std::uint32_t m_slowTrickleSleep = 0, m_interruptSeconds = 0, m_actionTimePercent = 0,
                  m_entitlement = 0;
    std::uint32_t m_flushWorkingSetSeconds = 0;
    bool m_useCpuTime = true;
    bool m_enablePowerSaveMode = false;
    bool m_enablePowerSaveDeepSleepMode = false;
    std::uint32_t m_powerSaveTimeoutMinutes[6] = {10, 20, 60, 720, 1440, 2880};
    std::uint32_t queryIdleTimeout = 0, querySleepTime = 0, queryWorkTime = 0,
                  queryInterruptSeconds = 0;
    std::uint32_t queryMOMaxQueryTime = 0, queryNMOMaxQueryTime = 0;
    ReportEncryption reportEncryption = EncryptionRequired;
    bool currentHttpServerIsEnable = false, currentHttpServerUseKeepAlive = false;
    std::uint32_t currentHttpServerMaxConnections = 0, currentHttpServerMaxRequestLineLength = 0;
    std::uint32_t currentHttpServerReadTimeOut = 0, currentHttpServerWriteTimeOut = 0;
    std::uint32_t currentHttpServerThrottleKBPS = 0;
    std::string currentHttpServerHostName, currentHttpServerBindAddressList;
    bool peerIsPassive = false, peerUseNoSpaceDownload = false;
    std::uint32_t peerClientPriority = 0, peerRequestTimeout = 0, peerWaitingRemote = 0,
                  peerDownloadTimeout = 0;
    std::uint32_t peerMulticastIntervalMillis = 0, peerMaxLogSize = 0;
    FileLocation peerDebugOutPath;
    std::string proxyUser, proxyPass, proxyDomain, proxyServer;
    std::string proxyGlobalUser, proxyGlobalPass, proxyGlobalDomain;
    std::uint16_t proxyPort = 0;
    bool useAutoProxyDetect = false;
    ResolveHostAddressesOrderingMode ipFamilyPreferred{};
    std::string autoProxyServer;
    std::uint16_t autoProxyPort = 0;
    bool proxyConfigChanged = false;
    bool encryptedProxyCredInUse = false;
    // Armed until a password read fails; re-armed by the next success.
    bool logProxyPasswordFailure = true;
    bool logObfuscatedKeysFailure = true;
    int sideLineOptimization = -1; // -1 until read

    bool IsInLockSet(const std::set<URL>& set, const LockSiteView& site) const;
    const std::string& RefreshedText(std::string_view name, std::string& kept);
    const FileLocation& RememberedLocation(std::string_view name, const FileLocation& fallback,
                                           std::optional<FileLocation>& kept);
    GlobalOptionValues& global;

    bool rootServer = false, controlViaLocal = false;
    std::string actionSiteScheme, actionSitePort, actionSiteAddrPort, relaySelectAddrPort;
    std::string relayControlServer, fallbackServer;
    std::string registrationUrl, reportUrl, mirrorGatherUrl, mirrorDownloadUrl;
    std::string lastAttemptedRegisterUrl;
    std::string pathToDownloadRelayUrl, pathToReportRelayCGI, pathToRegistrationRelayCGI,
        pathToGatherRelayCGI;
    std::string primaryDownloadRelayUrl, secondaryDownloadRelayUrl, failoverRelayUrl,
        failoverRelayUrlByAddr;
    std::string manualRelayList, manualRelayListByAddr, failoverRelayList, quarantineModeRelayList;
    std::optional<URL> techSupportSite;
    std::uint64_t lastComputerId = 0;
    std::uint64_t lastRelaySelectTime = 0; // seconds since 1970
    std::uint16_t listenPort = cDefaultListenPort;
    std::string wakeOnLanNetInfo;
    bool s_isQuarantined = false;
    std::string lastClientVersion, lastRelayVersion, lastRegistrationServerVersion, m_serverName;
    FileLocation carbonCopyLocation, encryptedCarbonCopyLocation, remoteQueryCarbonCopyLocation;
    std::optional<FileLocation> storageLocation, keyStorageLocation, libLocation;
    bool authenticationRequired = false, requireTLS12 = false, transcodeRestartNeeded = false,
         archiveAllowUTF8 = false;
    std::uint32_t savedProcessStackLimit = 0;
    std::set<URL> lockAvailSites, oldAvailSites;
    std::vector<std::string> m_omitActionLockList;
    std::string actionLockInitialMastheadValue;
    ActionLockController m_actionLockController = Nobody;
};
