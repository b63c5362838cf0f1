// AgentReportServices: the report manager's services over the agent's managers. Their members are
// defined by concern: the logs, the clock and the control manager (AgentReportServices.cpp); the
// registration server and the crypto material (AgentReportSecurity.cpp); the sites, the advice
// pool, the action manager, the analyses, the property and evaluation managers
// (AgentReportContent.cpp).
#pragma once

#include "agent/client/reports/ReportedAgentSites.h"
#include "agent/reports/ReportManagerServices.h"

class ClientBusyTracker;

// The action walk before a report needs the service loop's busy tracker, and none was given.
class NoReportBusyTracker : public DebuggableException {};
// The action walk before a report needs the agent's measure log, and the report has none.
class NoReportMeasureLog : public DebuggableException {};

class AgentReportServices final : public ReportManagerServices {
public:
    explicit AgentReportServices(ControlManager& control);
    // The service loop's busy tracker, whose busy flag the reports are given: the action walk
    // before a report marks the running action in it. Without one no report is built.
    void UseBusyTracker(ClientBusyTracker& busy) { busyTracker = &busy; }

    void LogEntry(std::string_view text) override;
    void DebugMessage(std::string_view text) override;
    void VerboseMessage(std::string_view text) override;
    void PostReportError(std::string_view text) override;
    bool TimingOn() override;
    void ReportTimer(std::string_view stage, std::string_view microseconds) override;
    Instant Now() override;
    ControlManager& Control() override;
    bool HasRestartCommand() override;
    bool ActionActive() override;
    Instant ProcessTableTime() override;
    std::uint64_t ComputerId() override;

    bool IsEncryptionCompatible() override;
    bool IsActivationsCompatible() override;
    bool IsSignedReportCompatible() override;
    bool IsShaNextCompatible() override;
    Instant ApparentServerDate() override;
    X509* LoadEncryptionCertificate() override;
    bool SigningCredentials(ClientAuthenticationCredentials& credentials) override;
    void SetEncryptReportContext(bool encrypted, bool desired, std::string_view failure) override;
    HashAlgorithms SignatureAlgorithms() override;

    std::vector<ReportedSite*> Sites() override;
    ReportedSite* ActionSite() override;
    ReportedSite* SiteOf(const MessageFileOwner& owner) override;
    std::vector<Notation> StoredNotations(MessageFile& file) override;
    bool MergeInProgress() override;
    std::uint64_t EvaluationPassesBegun() override;
    std::uint64_t LastFinishedEvaluationPass() override;
    void ClearCaches() override;
    void PrepareForReport(MeasureLogger* log, AuthenticationHandler& auth) override;
    void ResampleActionAnalysis(bool force) override;
    MessageContentKind ReadContentKind(MessageLocation& location) override;
    bool PrepareToEvaluateProperties(Instant now, bool compatible) override;
    void EvaluateProperties(bool evaluateAll, ReportFile& report, std::uint32_t first,
                            std::uint32_t second) override;
    void UpdateReported() override;
    void SetLastReportTime(Instant time) override;
    void BalanceCpu() override;

private:
    ControlManager& control;
    ClientBusyTracker* busyTracker = nullptr;
    ReportedAgentSites sites;
};

// The agent's report services over the process's control manager, as InstallReportServices plugs
// them in.
AgentReportServices& AgentReports();
