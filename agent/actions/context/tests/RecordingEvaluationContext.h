// A stand-in evaluation context for tests of the action-script runner and of the agent's context:
// every operation of the interface is recorded, in order, as "Name" or "Name:arguments", and
// answers what the test set in the public fields. RecordingLog is a log object that records the
// echo lines instead of writing them: "status|command|index|type|state".
#pragma once

#include "agent/actions/context/EvaluationContext.h"
#include "agent/control/log/AgentLog.h"
#include "foundation/io/fileio/FileRetryLog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RecordingLog : public Log {
public:
    // Only echo lines reach the log object; the rest is not the test's.
    void BaseMakeEntry(std::string_view) override {}
    void BaseClientShutdown(std::string_view) override {}
    void BaseLoadOptions(FileReader&) override {}
    void BaseSaveOptions(FileWriter&) override {}
    void BaseDefaults() override {}
    void BaseClose() override {}
    std::uint32_t BaseLogDays() override { return 0; }
    void BaseIncrementLogDays() override {}
    void BaseDecrementLogDays() override {}
    void BaseLogDays(std::uint32_t) override {}
    void BaseLogEcho(std::string_view prefix, std::string_view command, std::uint32_t index,
                     int type, int state) override {
        Line(prefix, command, index, type, state);
    }
    void BaseLogEchoStarted(std::string_view command, std::uint32_t index, int type,
                            int state) override {
        Line("Command started -", command, index, type, state);
    }
    void BaseLogEchoSuccess(std::string_view command, std::uint32_t index, int type,
                            int state) override {
        paused = false;
        Line("Command succeeded", command, index, type, state);
    }
    void BaseLogEchoSuccess(std::string_view info, std::string_view command, std::uint32_t index,
                            int type, int state) override {
        paused = false;
        Line("Command succeeded (" + std::string(info) + ")", command, index, type, state);
    }
    // As the agent's log: a run of pauses is written once.
    void BaseLogEchoPaused(std::string_view command, std::uint32_t index, int type,
                           int state) override {
        if (paused) return;
        paused = true;
        Line("Paused", command, index, type, state);
    }
    void BaseLogEchoNotPaused(std::string_view command, std::uint32_t index, int type,
                              int state) override {
        paused = false;
        Line("Not paused", command, index, type, state);
    }
    void BaseLogEchoFailure(std::string_view info, std::string_view command, std::uint32_t index,
                            int type, int state) override {
        paused = false;
        Line("Command failed (" + std::string(info) + ")", command, index, type, state);
    }
    void BaseLogEchoSubstitutionFailure(std::string_view command, std::uint32_t index, int type,
                                        int state) override {
        paused = false;
        Line("Relevance substitution failed", command, index, type, state);
    }

    std::vector<std::string> lines;

private:
    void Line(std::string_view status, std::string_view command, std::uint32_t index, int type,
              int state) {
        lines.push_back(std::string(status) + "|" + std::string(command) + "|" +
                        std::to_string(index) + "|" + std::to_string(type) + "|" +
                        std::to_string(state));
    }
    bool paused = false;
};

class RecordingEvaluationContext : public EvaluationContext {
public:
    // What the operations answer.
    SetupTimerFunction setupTimer = nullptr;
    UpdateProcessTableFunction updateProcessTable = nullptr;
    StopFunction stopFunction = nullptr;
    InspectorContext* inspectorContext = nullptr;
    ActionParameterTable* parameterTable = nullptr;
    Log* log = nullptr;
    FileRetryLog retryLog;
    FileLocation siteFolder;
    std::string zqvSetName = "UTF-8", localSetName = "UTF-8", throttleGroup, proxyUser, proxyPass,
                proxyServer, proxyDomain, passthroughText, certificateError;
    // The conversions copy the text; `conversionsSucceed` false makes them fail.
    bool conversionsSucceed = true;
    bool stopRequest = false, unregistered = false, commandResult = true, encryptedProxy = false,
         dynamicThrottle = false, matchedSession = false;
    int actionLockController = 2, a2aResult = 0, agentStatus = 0, quarantineState = 0;
    std::uint16_t proxyPort = 0;
    // The notice of the last quarantine request.
    void* lastNotice = nullptr;
    std::uint64_t computerId = 0;
    std::uint32_t number = 0;
    ZELA2A_DLL_INTERFACE_VERSION interfaceVersion = 0;

    // The calls so far.
    std::vector<std::string> calls;

    SetupTimerFunction GetSetupTimerFunction() override {
        Record("GetSetupTimerFunction");
        return setupTimer;
    }
    void SetPendingLogin() override { Record("SetPendingLogin"); }
    InspectorContext* GetInspectorContext() override {
        Record("GetInspectorContext");
        return inspectorContext;
    }
    void EvalSetActionCommand(std::uint32_t commandId, std::uint32_t value) override {
        Record("EvalSetActionCommand:" + std::to_string(commandId) + "," + std::to_string(value));
    }
    void EvalResolveOperatorSites() override { Record("EvalResolveOperatorSites"); }
    UpdateProcessTableFunction GetUpdateProcessTableFlagFunction() override {
        Record("GetUpdateProcessTableFlagFunction");
        return updateProcessTable;
    }
    void GetZQVSetName(std::string& name) override {
        Record("GetZQVSetName");
        name = zqvSetName;
    }
    void GetLocalSetName(std::string& name) override {
        Record("GetLocalSetName");
        name = localSetName;
    }
    bool UTF8ToLocal(UStringRef<UTF8> text, std::string& out, const char* context) override {
        return Convert("UTF8ToLocal", Bytes(text), out, context);
    }
    bool UTF8ToZqv(UStringRef<UTF8> text, std::string& out, const char* context) override {
        return Convert("UTF8ToZqv", Bytes(text), out, context);
    }
    bool ZqvToUTF8(std::string_view text, std::string& out, const char* context) override {
        return Convert("ZqvToUTF8", text, out, context);
    }
    bool LocalToUTF8(std::string_view text, std::string& out, const char* context) override {
        return Convert("LocalToUTF8", text, out, context);
    }
    void EvalResolveCustomSites() override { Record("EvalResolveCustomSites"); }
    void StopIdle() override { Record("StopIdle"); }
    void StartIdle() override { Record("StartIdle"); }
    void SetForceColumnUpdate() override { Record("SetForceColumnUpdate"); }
    void SetGatherAllPending(bool pending) override {
        Record("SetGatherAllPending:" + Flag(pending));
    }
    void SetGatherSelectedPending(bool pending) override {
        Record("SetGatherSelectedPending:" + Flag(pending));
    }
    void SetA2aQuarantinePending(bool pending) override {
        Record("SetA2aQuarantinePending:" + Flag(pending));
    }
    void ForceRelaySelectCommand() override { Record("ForceRelaySelectCommand"); }
    bool GetStopRequest() override {
        Record("GetStopRequest");
        return stopRequest;
    }
    void SaveChangedSites() override { Record("SaveChangedSites"); }
    bool IsUnregistered() override {
        Record("IsUnregistered");
        return unregistered;
    }
    void Sleep(std::uint32_t milliseconds) override {
        Record("Sleep:" + std::to_string(milliseconds));
    }
    bool ClientRefreshCertificate(std::string& error) override {
        Record("ClientRefreshCertificate");
        error = certificateError;
        return commandResult;
    }
    void DebugMessage(std::string_view text) override {
        Record("DebugMessage:" + std::string(text));
    }
    void DownloadSuccess(std::string_view name, std::string_view url) override {
        Record("DownloadSuccess:" + std::string(name) + "," + std::string(url));
    }
    void DownloadError(std::string_view name, std::string_view url) override {
        Record("DownloadError:" + std::string(name) + "," + std::string(url));
    }
    void ActionError(std::string_view text) override { Record("ActionError:" + std::string(text)); }
    void SetModified(bool modified) override { Record("SetModified:" + Flag(modified)); }
    void InvalidateFingerprints() override { Record("InvalidateFingerprints"); }
    bool SyncToServerTime(std::string_view text, std::uint32_t& adviceIndex,
                          std::uint32_t commandType, int loggingState) override {
        return Command("SyncToServerTime", text, adviceIndex, commandType, loggingState);
    }
    std::uint64_t ComputerId() override {
        Record("ComputerId");
        return computerId;
    }
    void SetGatherManualOnly(bool manualOnly) override {
        Record("SetGatherManualOnly:" + Flag(manualOnly));
    }
    std::uint32_t GetDownloadLimitBytesPerSecond() override {
        return Number("GetDownloadLimitBytesPerSecond");
    }
    std::string GetThrottleGroup() override { return Text("GetThrottleGroup", throttleGroup); }
    bool GetDynamicThrottleEnabled() override {
        Record("GetDynamicThrottleEnabled");
        return dynamicThrottle;
    }
    std::uint32_t GetDynamicThrottleMaxBytesPerSecond() override {
        return Number("GetDynamicThrottleMaxBytesPerSecond");
    }
    std::uint32_t GetDynamicThrottleMinBytesPerSecond() override {
        return Number("GetDynamicThrottleMinBytesPerSecond");
    }
    std::uint32_t GetDynamicThrottlePercentage() override {
        return Number("GetDynamicThrottlePercentage");
    }
    void SetActionLockController(std::string_view controller) override {
        Record("SetActionLockController:" + std::string(controller));
    }
    int GetActionLockController() override {
        Record("GetActionLockController");
        return actionLockController;
    }
    std::string GetProxyUser() override { return Text("GetProxyUser", proxyUser); }
    std::string GetProxyPass() override { return Text("GetProxyPass", proxyPass); }
    std::string GetProxyServer() override { return Text("GetProxyServer", proxyServer); }
    std::string GetProxyDomain() override { return Text("GetProxyDomain", proxyDomain); }
    bool GetEncryptedProxyCredInUse() override {
        Record("GetEncryptedProxyCredInUse");
        return encryptedProxy;
    }
    std::uint16_t GetProxyPort() override {
        Record("GetProxyPort");
        return proxyPort;
    }
    ResolveHostAddressesOrderingMode GetIPFamilyPreferred() override {
        Record("GetIPFamilyPreferred");
        return ResolveHostAddressesOrderingMode::IPV4ThenIPV6;
    }
    std::uint32_t GetSavedProcessStackLimit() override {
        return Number("GetSavedProcessStackLimit");
    }
    bool SubscribeCommand(std::string_view text, std::uint32_t& adviceIndex, std::uint64_t originId,
                          std::uint32_t commandType, int loggingState) override {
        return Command("SubscribeCommand", text, adviceIndex, commandType, loggingState,
                       "," + std::to_string(originId));
    }
    bool UnsubscribeCommand(std::string_view text, std::uint32_t& adviceIndex,
                            std::uint32_t commandType, int loggingState) override {
        return Command("UnsubscribeCommand", text, adviceIndex, commandType, loggingState);
    }
    bool NotifyClientCommand(std::string_view text, std::uint32_t& adviceIndex,
                             std::uint64_t originId, std::uint32_t commandType,
                             int loggingState) override {
        return Command("NotifyClientCommand", text, adviceIndex, commandType, loggingState,
                       "," + std::to_string(originId));
    }
    bool ReevaluateCommand() override {
        Record("ReevaluateCommand");
        return commandResult;
    }
    bool SettingCommand(std::string_view text, ArgParser&, std::string_view lockName,
                        std::string_view lockOn, std::string_view lockOff,
                        std::uint32_t& adviceIndex, std::uint32_t commandType, int loggingState,
                        DravinSourceEncoding encoding) override {
        return Command("SettingCommand", text, adviceIndex, commandType, loggingState,
                       Lock(lockName, lockOn, lockOff, encoding));
    }
    bool SettingDeleteCommand(std::string_view text, ArgParser&, std::string_view lockName,
                              std::string_view lockOn, std::string_view lockOff,
                              std::uint32_t& adviceIndex, std::uint32_t commandType,
                              int loggingState, DravinSourceEncoding encoding) override {
        return Command("SettingDeleteCommand", text, adviceIndex, commandType, loggingState,
                       Lock(lockName, lockOn, lockOff, encoding));
    }
    bool ActionRequiresRestartCommand(std::string_view text, std::uint32_t& adviceIndex,
                                      std::uint64_t originId, ArgParser&, std::uint32_t commandType,
                                      int loggingState) override {
        return Command("ActionRequiresRestartCommand", text, adviceIndex, commandType, loggingState,
                       "," + std::to_string(originId));
    }
    bool ActionRequiresLoginCommand(std::string_view text, std::uint32_t& adviceIndex,
                                    std::uint32_t commandType, int loggingState) override {
        return Command("ActionRequiresLoginCommand", text, adviceIndex, commandType, loggingState);
    }
    bool ValidSiteTag(std::string_view tag) override {
        Record("ValidSiteTag:" + std::string(tag));
        return commandResult;
    }
    bool AdministratorAdd(std::string_view text, ArgParser&, std::uint32_t& adviceIndex,
                          std::uint32_t commandType, int loggingState,
                          DravinSourceEncoding encoding) override {
        return Command("AdministratorAdd", text, adviceIndex, commandType, loggingState,
                       "," + Encoding(encoding));
    }
    bool AdministratorDelete(std::string_view text, ArgParser&, std::uint32_t& adviceIndex,
                             std::uint32_t commandType, int loggingState,
                             DravinSourceEncoding encoding) override {
        return Command("AdministratorDelete", text, adviceIndex, commandType, loggingState,
                       "," + Encoding(encoding));
    }
    bool ParameterCommand(std::string_view text, std::uint32_t& adviceIndex,
                          std::uint32_t commandType, int loggingState) override {
        return Command("ParameterCommand", text, adviceIndex, commandType, loggingState);
    }
    void Reset() override { Record("Reset"); }
    bool CustomScheduleCommand(std::string_view text, std::uint32_t& adviceIndex,
                               std::uint32_t commandType, int loggingState) override {
        return Command("CustomScheduleCommand", text, adviceIndex, commandType, loggingState);
    }
    void SetScheduleOption(ScheduleOption option, std::string_view text, std::uint32_t& adviceIndex,
                           std::uint32_t commandType, int loggingState) override {
        Command("SetScheduleOption", text, adviceIndex, commandType, loggingState,
                "," + std::to_string(option));
    }
    bool ArchiveCommand(std::string_view text, std::uint32_t& adviceIndex,
                        std::uint32_t commandType, int loggingState) override {
        return Command("ArchiveCommand", text, adviceIndex, commandType, loggingState);
    }
    StopFunction GetStopFunction() override {
        Record("GetStopFunction");
        return stopFunction;
    }
    int DoSendQuarantineNotice(void* notice, QuarantineChannelCallback,
                               std::string_view text) override {
        lastNotice = notice;
        Record("DoSendQuarantineNotice:" + std::string(text));
        return a2aResult;
    }
    int DoGetQuarantineResponse(int& status, int& state) override {
        Record("DoGetQuarantineResponse");
        status = agentStatus;
        state = quarantineState;
        return a2aResult;
    }
    int ResetA2AAgent() override {
        Record("ResetA2AAgent");
        return a2aResult;
    }
    bool GetActionParameterTable(ActionParameterTable** out) override {
        Record("GetActionParameterTable");
        if (out == nullptr) return false;
        *out = parameterTable;
        return parameterTable != nullptr;
    }
    bool FoundMatchedSession(std::string_view product) override {
        Record("FoundMatchedSession:" + std::string(product));
        return matchedSession;
    }
    int SendSyncRemediationNotice(const std::vector<std::uint8_t>& data) override {
        Record("SendSyncRemediationNotice:" + std::to_string(data.size()));
        return a2aResult;
    }
    int GetSyncRemediationResponse(int& status) override {
        Record("GetSyncRemediationResponse");
        status = agentStatus;
        return a2aResult;
    }
    int SendPassthroughNotice(std::string_view text, bool flag) override {
        Record("SendPassthroughNotice:" + std::string(text) + "," + Flag(flag));
        return a2aResult;
    }
    int GetPassthroughResponse(int& status, std::string& text) override {
        Record("GetPassthroughResponse");
        status = agentStatus;
        text = passthroughText;
        return a2aResult;
    }
    ZELA2A_DLL_INTERFACE_VERSION GetEffectiveInterfaceVersionMin() override {
        Record("GetEffectiveInterfaceVersionMin");
        return interfaceVersion;
    }
    ZELA2A_DLL_INTERFACE_VERSION GetEffectiveInterfaceVersionMax() override {
        Record("GetEffectiveInterfaceVersionMax");
        return interfaceVersion;
    }
    FileLocation SiteAdviceLocation() override {
        Record("SiteAdviceLocation");
        return siteFolder;
    }
    Log* GetLog() override { return log; }
    const FileRetryLog& GetFileRetryLog() override {
        Record("GetFileRetryLog");
        return retryLog;
    }

private:
    static std::string Flag(bool value) { return value ? "true" : "false"; }
    static std::string_view Bytes(UStringRef<UTF8> text) {
        return std::string_view(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
    }
    static std::string Encoding(DravinSourceEncoding encoding) {
        return encoding == DravinSourceEncoding::zqv ? "zqv" : "utf8";
    }
    static std::string Lock(std::string_view name, std::string_view on, std::string_view off,
                            DravinSourceEncoding encoding) {
        return "," + std::string(name) + "," + std::string(on) + "," + std::string(off) + "," +
               Encoding(encoding);
    }
    void Record(std::string call) { calls.push_back(std::move(call)); }
    std::uint32_t Number(const char* name) {
        Record(name);
        return number;
    }
    std::string Text(const char* name, const std::string& value) {
        Record(name);
        return value;
    }
    bool Convert(const char* name, std::string_view text, std::string& out, const char* context) {
        Record(std::string(name) + ":" + std::string(text) + "," + (context ? context : ""));
        out.assign(text);
        return conversionsSucceed;
    }
    bool Command(const char* name, std::string_view text, std::uint32_t adviceIndex,
                 std::uint32_t commandType, int loggingState, const std::string& more = {}) {
        Record(std::string(name) + ":" + std::string(text) + "," + std::to_string(adviceIndex) +
               "," + std::to_string(commandType) + "," + std::to_string(loggingState) + more);
        return commandResult;
    }
};
