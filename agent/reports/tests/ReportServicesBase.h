// A base for test doubles of the report manager's services: every service answers "nothing
// there" (no sites, no capabilities, no certificate, nothing due, no log) on the wall clock, and
// the content reader reads the content file. It has no control manager (a double that builds
// reports gives one). A double overrides what its test needs.
#pragma once

#include "agent/reports/ReportManagerServices.h"

#include <optional>

// The test's report services were asked for a control manager they do not have.
class NoControlManagerInTest : public DebuggableException {};

class ReportServicesBase : public ReportManagerServices {
public:
    void LogEntry(std::string_view) override {}
    void DebugMessage(std::string_view) override {}
    void VerboseMessage(std::string_view) override {}
    void PostReportError(std::string_view) override {}
    bool TimingOn() override { return false; }
    void ReportTimer(std::string_view, std::string_view) override {}
    Instant Now() override { return Instant::Now(); }
    ControlManager& Control() override { throw NoControlManagerInTest(); }
    bool HasRestartCommand() override { return false; }
    bool ActionActive() override { return false; }
    Instant ProcessTableTime() override { return Now(); }
    std::uint64_t ComputerId() override { return 0; }
    bool IsEncryptionCompatible() override { return false; }
    bool IsActivationsCompatible() override { return false; }
    bool IsSignedReportCompatible() override { return false; }
    bool IsShaNextCompatible() override { return false; }
    Instant ApparentServerDate() override { return Now(); }
    X509* LoadEncryptionCertificate() override { return nullptr; }
    bool SigningCredentials(ClientAuthenticationCredentials&) override { return false; }
    void SetEncryptReportContext(bool, bool, std::string_view) override {}
    // The masthead's default list.
    HashAlgorithms SignatureAlgorithms() override {
        HashAlgorithms algorithms;
        AllowableHashAlgorithms::PushDefaultAllowed(algorithms);
        return algorithms;
    }
    std::vector<ReportedSite*> Sites() override { return {}; }
    ReportedSite* ActionSite() override { return nullptr; }
    ReportedSite* SiteOf(const MessageFileOwner&) override { return nullptr; }
    std::vector<Notation> StoredNotations(MessageFile&) override { return {}; }
    bool MergeInProgress() override { return false; }
    // The background evaluation's passes. Unless a test sets `lastFinishedPass`, the evaluation
    // is always a pass ahead of whatever a report waits for.
    std::uint64_t EvaluationPassesBegun() override { return passesBegun; }
    std::uint64_t LastFinishedEvaluationPass() override {
        return lastFinishedPass ? *lastFinishedPass : passesBegun + 1;
    }
    void ClearCaches() override {}
    void PrepareForReport(MeasureLogger*, AuthenticationHandler&) override {}
    void ResampleActionAnalysis(bool) override {}
    MessageContentKind ReadContentKind(MessageLocation& location) override {
        return ReadMessageContentKind(location);
    }
    bool PrepareToEvaluateProperties(Instant, bool) override { return false; }
    void EvaluateProperties(bool, ReportFile&, std::uint32_t, std::uint32_t) override {}
    void UpdateReported() override {}
    void SetLastReportTime(Instant) override {}
    void BalanceCpu() override {}

    std::uint64_t passesBegun = 0;
    std::optional<std::uint64_t> lastFinishedPass;
};
