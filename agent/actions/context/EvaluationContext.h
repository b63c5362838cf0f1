// EvaluationContext: what the action-script runner asks of the agent. The script parser, the
// command object and their handlers know nothing of the agent: every command whose effect reaches
// the agent's own state (sites, settings, administrators, parameters, control commands, restart
// and login needs, gather schedules, archive, clock, relay, client certificate, the companion
// agent) and every service the runner needs from it (logs, sleeping, stop tests, download
// throttling and proxy values, transcoding, the inspector context of relevance substitution) goes
// through this interface. The agent has one implementation, owned by the action manager and
// pointed at the running action's site and parameter table; tests bring their own.
//
// The base keeps the last failure of a command: its message, whether one is pending, and whether
// it was a failed relevance substitution. LogEchoFailure and LogEchoSubstitutionFailure record it
// and write the command's failure line through GetLog(); GetLastErrorMessage hands the message out.
//
// Command operations take the command's argument text (UTF-8), the advice index of the running
// action's content message, the command type and the logging state, and pass all three on to
// their echo lines. Every operation runs on the agent's main thread.
#pragma once

#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "agent/net/a2a/A2AServer.h"
#include "agent/sites/SiteMap.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ActionParameterTable;
class ArgParser;
class FileRetryLog;
class InspectorContext;
class IPAddressUnified;
class Log;

// The character set in which the content that carried an action was written: the deployment's
// content exchange set (zqv), or UTF-8 (any value other than zqv means UTF-8).
enum class DravinSourceEncoding : std::uint32_t { zqv = 0, utf8 = 1 };

// The gather schedules that the "site gather schedule" commands give a site.
enum GatherScheduleOption : ScheduleOption {
    publisherSchedule = 0,
    customSchedule = 1, // an interval of the site's own, in seconds
    manualSchedule = 2,
    disabledSchedule = 3,
};

class EvaluationContext {
public:
    // The scope that charges the time of a relevance substitution to the content message being
    // processed, and the callback run before each evaluation (the process table's refresh mark),
    // as relevance substitution takes them.
    using SetupTimerFunction = RelevanceSubstitution::TimerFunction;
    using UpdateProcessTableFunction = RelevanceSubstitution::BeforeEvaluationFunction;
    using StopFunction = bool (*)();
    // Relay selection's callback that adds the channels of a parent relay's address to a
    // quarantine notice held at `holder`; not 0 when they do not fit.
    using QuarantineChannelCallback = int (*)(void* holder, const IPAddressUnified& address,
                                              std::uint16_t port);

    EvaluationContext() = default;
    EvaluationContext(const EvaluationContext&) = delete;
    EvaluationContext& operator=(const EvaluationContext&) = delete;

    // The virtual operations, in the order of the runner's table of them.
    virtual ~EvaluationContext() = default;
    virtual SetupTimerFunction GetSetupTimerFunction() = 0;
    virtual void SetPendingLogin() = 0;
    virtual InspectorContext* GetInspectorContext() = 0;
    // Queues the control command `commandId` with the action site's version and `value`; nothing
    // without an action site.
    virtual void EvalSetActionCommand(std::uint32_t commandId, std::uint32_t value) = 0;
    virtual void EvalResolveOperatorSites() = 0;
    virtual UpdateProcessTableFunction GetUpdateProcessTableFlagFunction() = 0;
    // The names of the content exchange and of the local character set.
    virtual void GetZQVSetName(std::string& name) = 0;
    virtual void GetLocalSetName(std::string& name) = 0;
    // Conversions between UTF-8 and the local or the content exchange set: false, after logging
    // the failure with `context`, when the text does not convert.
    virtual bool UTF8ToLocal(UStringRef<UTF8> text, std::string& out, const char* context) = 0;
    virtual bool UTF8ToZqv(UStringRef<UTF8> text, std::string& out, const char* context) = 0;
    virtual bool ZqvToUTF8(std::string_view text, std::string& out, const char* context) = 0;
    virtual bool LocalToUTF8(std::string_view text, std::string& out, const char* context) = 0;
    virtual void EvalResolveCustomSites() = 0;
    virtual void StopIdle() = 0;
    virtual void StartIdle() = 0;
    virtual void SetForceColumnUpdate() = 0;
    virtual void SetGatherAllPending(bool pending) = 0;
    virtual void SetGatherSelectedPending(bool pending) = 0;
    // Pauses (or resumes) relay selection, registration, reporting and gathering.
    virtual void SetA2aQuarantinePending(bool pending) = 0;
    virtual void ForceRelaySelectCommand() = 0;
    virtual bool GetStopRequest() = 0;
    virtual void SaveChangedSites() = 0;
    virtual bool IsUnregistered() = 0;
    // Sleeps, returning early on a stop or a pending command.
    virtual void Sleep(std::uint32_t milliseconds) = 0;
    // Refreshes the client certificate; on failure `error` says why.
    virtual bool ClientRefreshCertificate(std::string& error) = 0;
    // Debug-log entries.
    virtual void DebugMessage(std::string_view text) = 0;
    virtual void DownloadSuccess(std::string_view name, std::string_view url) = 0;
    virtual void DownloadError(std::string_view name, std::string_view url) = 0;
    virtual void ActionError(std::string_view text) = 0;
    virtual void SetModified(bool modified) = 0;
    virtual void InvalidateFingerprints() = 0;
    // "set clock".
    virtual bool SyncToServerTime(std::string_view text, std::uint32_t& adviceIndex,
                                  std::uint32_t commandType, int loggingState) = 0;
    virtual std::uint64_t ComputerId() = 0;
    virtual void SetGatherManualOnly(bool manualOnly) = 0;
    // The throttling of downloads.
    virtual std::uint32_t GetDownloadLimitBytesPerSecond() = 0;
    virtual std::string GetThrottleGroup() = 0;
    virtual bool GetDynamicThrottleEnabled() = 0;
    virtual std::uint32_t GetDynamicThrottleMaxBytesPerSecond() = 0;
    virtual std::uint32_t GetDynamicThrottleMinBytesPerSecond() = 0;
    virtual std::uint32_t GetDynamicThrottlePercentage() = 0;
    // The action lock's controller: 0 client, 1 console, 2 nobody.
    virtual void SetActionLockController(std::string_view controller) = 0;
    virtual int GetActionLockController() = 0;
    // The proxy of transfers.
    virtual std::string GetProxyUser() = 0;
    virtual std::string GetProxyPass() = 0;
    virtual std::string GetProxyServer() = 0;
    virtual std::string GetProxyDomain() = 0;
    virtual bool GetEncryptedProxyCredInUse() = 0;
    virtual std::uint16_t GetProxyPort() = 0;
    virtual ResolveHostAddressesOrderingMode GetIPFamilyPreferred() = 0;
    virtual std::uint32_t GetSavedProcessStackLimit() = 0;
    // "subscribe", "unsubscribe", "notify client", "site force evaluation".
    virtual bool SubscribeCommand(std::string_view text, std::uint32_t& adviceIndex,
                                  std::uint64_t originId, std::uint32_t commandType,
                                  int loggingState) = 0;
    virtual bool UnsubscribeCommand(std::string_view text, std::uint32_t& adviceIndex,
                                    std::uint32_t commandType, int loggingState) = 0;
    virtual bool NotifyClientCommand(std::string_view text, std::uint32_t& adviceIndex,
                                     std::uint64_t originId, std::uint32_t commandType,
                                     int loggingState) = 0;
    virtual bool ReevaluateCommand() = 0;
    // "setting" and "setting delete"; the lock name and values are the action lock's.
    virtual bool SettingCommand(std::string_view text, ArgParser& arguments,
                                std::string_view lockName, std::string_view lockOn,
                                std::string_view lockOff, std::uint32_t& adviceIndex,
                                std::uint32_t commandType, int loggingState,
                                DravinSourceEncoding encoding) = 0;
    virtual bool SettingDeleteCommand(std::string_view text, ArgParser& arguments,
                                      std::string_view lockName, std::string_view lockOn,
                                      std::string_view lockOff, std::uint32_t& adviceIndex,
                                      std::uint32_t commandType, int loggingState,
                                      DravinSourceEncoding encoding) = 0;
    // "action requires restart" (also "action may require restart") and the login need.
    virtual bool ActionRequiresRestartCommand(std::string_view text, std::uint32_t& adviceIndex,
                                              std::uint64_t originId, ArgParser& arguments,
                                              std::uint32_t commandType, int loggingState) = 0;
    virtual bool ActionRequiresLoginCommand(std::string_view text, std::uint32_t& adviceIndex,
                                            std::uint32_t commandType, int loggingState) = 0;
    // A custom site's tag: 1 to 64 ASCII letters, digits or '-'.
    virtual bool ValidSiteTag(std::string_view tag) = 0;
    // "administrator add", "administrator delete", "parameter".
    virtual bool AdministratorAdd(std::string_view text, ArgParser& arguments,
                                  std::uint32_t& adviceIndex, std::uint32_t commandType,
                                  int loggingState, DravinSourceEncoding encoding) = 0;
    virtual bool AdministratorDelete(std::string_view text, ArgParser& arguments,
                                     std::uint32_t& adviceIndex, std::uint32_t commandType,
                                     int loggingState, DravinSourceEncoding encoding) = 0;
    virtual bool ParameterCommand(std::string_view text, std::uint32_t& adviceIndex,
                                  std::uint32_t commandType, int loggingState) = 0;
    // The per-action state, when a command object is set up.
    virtual void Reset() = 0;
    // "site gather schedule seconds", the other "site gather schedule" commands, "archive now".
    virtual bool CustomScheduleCommand(std::string_view text, std::uint32_t& adviceIndex,
                                       std::uint32_t commandType, int loggingState) = 0;
    virtual void SetScheduleOption(ScheduleOption option, std::string_view text,
                                   std::uint32_t& adviceIndex, std::uint32_t commandType,
                                   int loggingState) = 0;
    virtual bool ArchiveCommand(std::string_view text, std::uint32_t& adviceIndex,
                                std::uint32_t commandType, int loggingState) = 0;
    virtual StopFunction GetStopFunction() = 0;
    // The companion agent: quarantine, reset, sessions, remediation and pass-through exchanges.
    // The receiving operations answer -1024 while no answer has come.
    virtual int DoSendQuarantineNotice(void* notice, QuarantineChannelCallback callback,
                                       std::string_view text) = 0;
    virtual int DoGetQuarantineResponse(int& agentStatus, int& quarantineState) = 0;
    virtual int ResetA2AAgent() = 0;
    // False with a null `out`; otherwise stores the running action's table (null when none)
    // and answers whether there is one.
    virtual bool GetActionParameterTable(ActionParameterTable** out) = 0;
    virtual bool FoundMatchedSession(std::string_view product) = 0;
    virtual int SendSyncRemediationNotice(const std::vector<std::uint8_t>& data) = 0;
    virtual int GetSyncRemediationResponse(int& status) = 0;
    virtual int SendPassthroughNotice(std::string_view text, bool flag) = 0;
    virtual int GetPassthroughResponse(int& status, std::string& text) = 0;
    virtual ZELA2A_DLL_INTERFACE_VERSION GetEffectiveInterfaceVersionMin() = 0;
    virtual ZELA2A_DLL_INTERFACE_VERSION GetEffectiveInterfaceVersionMax() = 0;
    // The folder of the running action's site, or of the action site when there is none.
    virtual FileLocation SiteAdviceLocation() = 0;
    // Where command echo lines go; null writes none.
    virtual Log* GetLog() = 0;
    virtual const FileRetryLog& GetFileRetryLog() = 0;

    // Records `message` as the last error, marks it pending and not a substitution failure, and
    // writes the command's failure line.
    void LogEchoFailure(std::string_view message, std::string_view text, std::uint32_t adviceIndex,
                        std::uint32_t commandType, int loggingState);
    // Records "Invalid Relevance Clause" as the last error, marks it pending and a substitution
    // failure, and writes the substitution failure line.
    void LogEchoSubstitutionFailure(std::string_view text, std::uint32_t adviceIndex,
                                    std::uint32_t commandType, int loggingState);
    // The last error's message (empty before any); the error is no longer pending, the message
    // stays until the next failure.
    const std::string& GetLastErrorMessage();
    bool HasError() const { return hasError; }
    bool IsSubstitutionFailure() const { return substitutionFailure; }

private:
    std::string lastErrorMessage;
    bool hasError = false;
    bool substitutionFailure = false;
};
