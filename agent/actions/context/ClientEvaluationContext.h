// ClientEvaluationContext: the agent's evaluation context, through which action commands reach
// the agent's own state. The action manager owns one for the whole run and, before an action
// runs, points it at the action's site (the current site) and at its parameter table; the
// command runner calls it for each command.
//
// The services answer from the agent's managers: the control manager's flags, sleeps and stop
// test, the options manager's throttling, proxy and action-lock values, the advice pool, the
// report, archive and registration managers, relay selection, the companion agent's channel and
// the agent's inspector context, transcoding and logs.
//
// Command handlers follow one pattern: the argument text is substituted first where the command
// takes relevance (a failure writes the substitution failure line with the unsubstituted text and
// answers false); success is echoed on the log with the substituted text; a failure is echoed
// with its message, recorded as the last error, and answers false. The two setting commands and
// the percent-decoding of names and values that they share with the administrator commands live
// in SettingCommands.cpp.
//
// Every operation runs on the agent's main thread and takes no lock.
#pragma once

#include "agent/actions/context/ClientContextServices.h"
#include "agent/actions/context/EvaluationContext.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class A2AServer;
class Site;

class ClientEvaluationContext : public EvaluationContext {
public:
    // The settings whose change the agent applies at once, after the setting commands wrote or
    // deleted them for the client; 0 takes effect when the setting is next read.
    enum DynamicClientSetting : std::uint32_t {
        NotDynamic = 0,
        RelaySelection = 1,
        FipsMode = 2,
        ClientAPIPollingInterval = 3,
        ApplicationUsageSummary = 4,
        PowerHistoryIdleThreshold = 5,
        PowerHistoryTrackingWindow = 6,
        PowerHistoryMonitorPollPeriod = 7,
        PowerHistoryForcedCleanupPeriod = 8,
        PowerHistoryMaximumNumberOfEvents = 9,
        PowerHistoryEnable = 10,
        UITrayMode = 11,
        UIBalloonMode = 12,
        HasMainDialog = 13,
        ActionRunningTray = 14,
        ActionRunningTopmost = 15,
        CompletionDialogTimeoutSeconds = 16,
        SuppressCompletionDialog = 17,
        GPSEnable = 18,
    };

    // Orders setting names without regard to ASCII case.
    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using SettingNameMap = std::map<std::string, DynamicClientSetting, NameLess>;

    // `agent` and `a2a` must outlive the context; the context owns `log`, where its echo lines go
    // (null: none). The settings go to the agent's client and sites stores.
    ClientEvaluationContext(ClientContextAgentServices& agent, A2AServer& a2a,
                            std::unique_ptr<Log> log);
    ~ClientEvaluationContext() override;

    // The running action's site and parameter table (null: none); neither is owned.
    void SetCurrentSite(Site* site) { currentSite = site; }
    Site* GetCurrentSite() const { return currentSite; }
    void SetActionParameterTable(ActionParameterTable* table) { parameterTable = table; }
    // Puts other settings stores in place of the agent's (tests); both must outlive the context.
    void SetSettingWriters(DatedSettingWriter& client, DatedSettingWriter& sites);

    // The setting names whose change takes effect at once, read from the option cache's tables.
    static const SettingNameMap& GetSettingNameMap();
    // The name's entry of the map; NotDynamic for any other name.
    static DynamicClientSetting GetDynamicClientSettingChanged(std::string_view name);
    // Applies the setting's current value (read back through the option cache, so a deleted
    // setting applies its default) where the agent keeps it. NotDynamic, FipsMode and GPSEnable
    // do nothing here.
    virtual void HandleDynamicClientSettingChange(DynamicClientSetting setting);
    // Decodes the percent escapes of a setting's or an administrator's name or value: for content
    // in the exchange set as bytes of that set, for UTF-8 content as UTF-8. False when the text
    // does not convert.
    bool TransformPercentEncodedItem(std::string_view text, std::string& out,
                                     DravinSourceEncoding encoding);

    // The time of a relevance substitution, charged to the content message the advice list is
    // processing at the time ("Relevance Substitution").
    static std::unique_ptr<ContentEvaluationTimer> SetupTimer();

    // ---- EvaluationContext ----
    SetupTimerFunction GetSetupTimerFunction() override;
    void SetPendingLogin() override;
    InspectorContext* GetInspectorContext() override;
    void EvalSetActionCommand(std::uint32_t commandId, std::uint32_t value) override;
    void EvalResolveOperatorSites() override;
    UpdateProcessTableFunction GetUpdateProcessTableFlagFunction() override;
    void GetZQVSetName(std::string& name) override;
    void GetLocalSetName(std::string& name) override;
    bool UTF8ToLocal(UStringRef<UTF8> text, std::string& out, const char* context) override;
    bool UTF8ToZqv(UStringRef<UTF8> text, std::string& out, const char* context) override;
    bool ZqvToUTF8(std::string_view text, std::string& out, const char* context) override;
    bool LocalToUTF8(std::string_view text, std::string& out, const char* context) override;
    void EvalResolveCustomSites() override;
    void StopIdle() override;
    void StartIdle() override;
    void SetForceColumnUpdate() override;
    void SetGatherAllPending(bool pending) override;
    void SetGatherSelectedPending(bool pending) override;
    void SetA2aQuarantinePending(bool pending) override;
    void ForceRelaySelectCommand() override;
    bool GetStopRequest() override;
    void SaveChangedSites() override;
    bool IsUnregistered() override;
    void Sleep(std::uint32_t milliseconds) override;
    bool ClientRefreshCertificate(std::string& error) override;
    void DebugMessage(std::string_view text) override;
    void DownloadSuccess(std::string_view name, std::string_view url) override;
    void DownloadError(std::string_view name, std::string_view url) override;
    void ActionError(std::string_view text) override;
    void SetModified(bool modified) override;
    void InvalidateFingerprints() override;
    bool SyncToServerTime(std::string_view text, std::uint32_t& adviceIndex,
                          std::uint32_t commandType, int loggingState) override;
    std::uint64_t ComputerId() override;
    void SetGatherManualOnly(bool manualOnly) override;
    std::uint32_t GetDownloadLimitBytesPerSecond() override;
    std::string GetThrottleGroup() override;
    bool GetDynamicThrottleEnabled() override;
    std::uint32_t GetDynamicThrottleMaxBytesPerSecond() override;
    std::uint32_t GetDynamicThrottleMinBytesPerSecond() override;
    std::uint32_t GetDynamicThrottlePercentage() override;
    void SetActionLockController(std::string_view controller) override;
    int GetActionLockController() override;
    std::string GetProxyUser() override;
    std::string GetProxyPass() override;
    std::string GetProxyServer() override;
    std::string GetProxyDomain() override;
    bool GetEncryptedProxyCredInUse() override;
    std::uint16_t GetProxyPort() override;
    ResolveHostAddressesOrderingMode GetIPFamilyPreferred() override;
    std::uint32_t GetSavedProcessStackLimit() override;
    bool SubscribeCommand(std::string_view text, std::uint32_t& adviceIndex, std::uint64_t originId,
                          std::uint32_t commandType, int loggingState) override;
    bool UnsubscribeCommand(std::string_view text, std::uint32_t& adviceIndex,
                            std::uint32_t commandType, int loggingState) override;
    bool NotifyClientCommand(std::string_view text, std::uint32_t& adviceIndex,
                             std::uint64_t originId, std::uint32_t commandType,
                             int loggingState) override;
    bool ReevaluateCommand() override;
    bool SettingCommand(std::string_view text, ArgParser& arguments, std::string_view lockName,
                        std::string_view lockOn, std::string_view lockOff,
                        std::uint32_t& adviceIndex, std::uint32_t commandType, int loggingState,
                        DravinSourceEncoding encoding) override;
    bool SettingDeleteCommand(std::string_view text, ArgParser& arguments,
                              std::string_view lockName, std::string_view lockOn,
                              std::string_view lockOff, std::uint32_t& adviceIndex,
                              std::uint32_t commandType, int loggingState,
                              DravinSourceEncoding encoding) override;
    bool ActionRequiresRestartCommand(std::string_view text, std::uint32_t& adviceIndex,
                                      std::uint64_t originId, ArgParser& arguments,
                                      std::uint32_t commandType, int loggingState) override;
    bool ActionRequiresLoginCommand(std::string_view text, std::uint32_t& adviceIndex,
                                    std::uint32_t commandType, int loggingState) override;
    bool ValidSiteTag(std::string_view tag) override;
    bool AdministratorAdd(std::string_view text, ArgParser& arguments, std::uint32_t& adviceIndex,
                          std::uint32_t commandType, int loggingState,
                          DravinSourceEncoding encoding) override;
    bool AdministratorDelete(std::string_view text, ArgParser& arguments,
                             std::uint32_t& adviceIndex, std::uint32_t commandType,
                             int loggingState, DravinSourceEncoding encoding) override;
    bool ParameterCommand(std::string_view text, std::uint32_t& adviceIndex,
                          std::uint32_t commandType, int loggingState) override;
    void Reset() override;
    bool CustomScheduleCommand(std::string_view text, std::uint32_t& adviceIndex,
                               std::uint32_t commandType, int loggingState) override;
    void SetScheduleOption(ScheduleOption option, std::string_view text, std::uint32_t& adviceIndex,
                           std::uint32_t commandType, int loggingState) override;
    bool ArchiveCommand(std::string_view text, std::uint32_t& adviceIndex,
                        std::uint32_t commandType, int loggingState) override;
    StopFunction GetStopFunction() override;
    int DoSendQuarantineNotice(void* notice, QuarantineChannelCallback callback,
                               std::string_view text) override;
    int DoGetQuarantineResponse(int& agentStatus, int& quarantineState) override;
    int ResetA2AAgent() override;
    bool GetActionParameterTable(ActionParameterTable** out) override;
    bool FoundMatchedSession(std::string_view product) override;
    int SendSyncRemediationNotice(const std::vector<std::uint8_t>& data) override;
    int GetSyncRemediationResponse(int& status) override;
    int SendPassthroughNotice(std::string_view text, bool flag) override;
    int GetPassthroughResponse(int& status, std::string& text) override;
    ZELA2A_DLL_INTERFACE_VERSION GetEffectiveInterfaceVersionMin() override;
    ZELA2A_DLL_INTERFACE_VERSION GetEffectiveInterfaceVersionMax() override;
    FileLocation SiteAdviceLocation() override;
    Log* GetLog() override;
    const FileRetryLog& GetFileRetryLog() override;

protected:
    // Sets the crypto library's FIPS mode from the settings after the FIPS setting changed; false
    // when the library cannot be set up as they require.
    virtual bool RefreshFipsMode();

private:
    // Where a setting command writes: the client's section, or a site's.
    struct SettingTarget {
        bool client = false;
        std::string section;
    };

    // The substituted argument text into `out`; on failure the substitution failure line.
    bool Substitute(std::string_view text, std::string& out, std::uint32_t adviceIndex,
                    std::uint32_t commandType, int loggingState);
    void EchoSuccess(std::string_view text, std::uint32_t adviceIndex, std::uint32_t commandType,
                     int loggingState);
    void EchoSuccess(std::string_view message, std::string_view text, std::uint32_t adviceIndex,
                     std::uint32_t commandType, int loggingState);
    // Echoes the failure and answers false.
    bool Fail(std::string_view message, std::string_view text, std::uint32_t adviceIndex,
              std::uint32_t commandType, int loggingState);
    // Substitutes `text` into `substituted` and reads its first argument, percent-decoded, into
    // `name`. False when the substitution fails (its line written), when there is no name (no
    // line) or when the name does not decode (its failure echoed).
    bool SubstituteAndReadName(std::string_view text, ArgParser& arguments,
                               DravinSourceEncoding encoding, std::string& substituted,
                               std::string& name, std::uint32_t adviceIndex,
                               std::uint32_t commandType, int loggingState);
    bool AdministratorCommand(bool add, std::string_view text, ArgParser& arguments,
                              std::uint32_t adviceIndex, std::uint32_t commandType,
                              int loggingState, DravinSourceEncoding encoding);
    // The common part of the setting commands: "on", the effective date, "for" and the target.
    // False on the first fault, with its message in `failure`; an effective date that does not
    // parse has a message only when `deleting`.
    bool ReadDateAndTarget(ArgParser& arguments, bool deleting, Instant& date,
                           SettingTarget& target, std::string& failure);
    // The immediate effect after a client setting was written or deleted: false when the FIPS
    // refresh failed (the stop is then requested).
    bool ApplyDynamicSetting(DynamicClientSetting setting);

    ClientContextAgentServices& agent;
    A2AServer& a2a;
    std::unique_ptr<Log> log;
    ActionParameterTable* parameterTable = nullptr;
    Site* currentSite = nullptr;
    std::unique_ptr<AgentSettingStoreWriter> agentClientSettings;
    std::unique_ptr<AgentSettingStoreWriter> agentSiteSettings;
    DatedSettingWriter* clientSettings;
    DatedSettingWriter* siteSettings;
    // The notice and callback of the quarantine notice being prepared, for relay selection's
    // admission of each relay address.
    void* quarantineNotice = nullptr;
    QuarantineChannelCallback quarantineCallback = nullptr;
};
