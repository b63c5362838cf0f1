// ReportManagerServices: what the report manager asks of the rest of the agent. The control
// manager, the clock and the logs; the registration server's capabilities and the crypto material;
// the sites as the report sees them; the advice pool, the action manager, the action analyses, the
// property manager and the evaluation manager; and the content reader that classifies a message.
// The agent implements them over its managers and plugs them in at start-up; tests replace them.
//
// Below the services, the report manager's own helpers that an implementation may use: the
// content reader, the stage timer's line, and the property manager as the report sees it.
#pragma once

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/net/http/auth/ClientAuthenticationCredentials.h"
#include "agent/reports/ReportFile.h"
#include "agent/sites/notation/Notation.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AuthenticationHandler;
class ControlManager;
class MeasureLogger;
class MessageFileOwner;
class MessageFile;
class MessageLocation;

// One site as a report sees it: its content files, its kind, its files and its save.
class ReportedSite {
public:
    virtual ~ReportedSite() = default;
    virtual std::string Name() const = 0;
    // What the site's section header of a report tells.
    virtual ReportSiteHeader Header() const = 0;
    // The owner of the site's content files.
    virtual MessageFileOwner& Files() = 0;
    // The master action site, an operator site or the mailbox site.
    virtual bool IsActionType() const = 0;
    virtual bool IsOperator() const = 0;
    virtual bool IsCustom() const = 0;
    // The file of deletion notices kept for the site.
    virtual FileLocation DeletedStore() const = 0;
    // The site-data and content folders (used of the master action site).
    virtual FileLocation DataFolder() const = 0;
    virtual FileLocation ContentFolder() const = 0;
    // The site's state differs from what is saved; Save writes it with the computer id.
    virtual bool IsChanged() const = 0;
    virtual void Save(std::uint64_t computerId) = 0;
};

// What the content of one message says about its kind.
struct MessageContentKind {
    bool foundNewStyleAnalysis = false;
    bool foundAnalysisTemplate = false;
    // The content's top MIME type, the number of its items and the first item's type.
    std::string topType;
    std::uint32_t itemCount = 0;
    std::string firstItemType;
};

class ReportManagerServices {
public:
    virtual ~ReportManagerServices() = default;

    // Logs: the agent log, the debug log, its verbose messages and the post error.
    virtual void LogEntry(std::string_view text) = 0;
    virtual void DebugMessage(std::string_view text) = 0;
    virtual void VerboseMessage(std::string_view text) = 0;
    virtual void PostReportError(std::string_view text) = 0;
    // Stage timing: whether it is on, and one timed stage's line (ReportTimerLine).
    virtual bool TimingOn() = 0;
    virtual void ReportTimer(std::string_view stage, std::string_view microseconds) = 0;

    virtual Instant Now() = 0;
    virtual ControlManager& Control() = 0;
    // A restart command from the user interface waits to be carried out.
    virtual bool HasRestartCommand() = 0;
    // An action is running.
    virtual bool ActionActive() = 0;
    // The time stamp of the process table's latest pass.
    virtual Instant ProcessTableTime() = 0;
    virtual std::uint64_t ComputerId() = 0;

    // The registration server's capabilities and its apparent date.
    virtual bool IsEncryptionCompatible() = 0;
    virtual bool IsActivationsCompatible() = 0;
    virtual bool IsSignedReportCompatible() = 0;
    virtual bool IsShaNextCompatible() = 0;
    virtual Instant ApparentServerDate() = 0;
    // The encryption certificate of the action site's masthead (kept by the services until the
    // next call); null when none loads.
    virtual X509* LoadEncryptionCertificate() = 0;
    // The client authentication's credentials when the agent holds a certificate and key: the
    // report is signed with them. False without.
    virtual bool SigningCredentials(ClientAuthenticationCredentials& credentials) = 0;
    // Hands the report's encryption context to the inspectors.
    virtual void SetEncryptReportContext(bool encrypted, bool desired,
                                         std::string_view failure) = 0;
    // The allowed signature hash algorithms, strongest first; empty when none is allowed.
    virtual HashAlgorithms SignatureAlgorithms() = 0;

    // Sites in the order of the site list; the master action site (null without one); the site
    // of a content file's owner (null when it is none).
    virtual std::vector<ReportedSite*> Sites() = 0;
    virtual ReportedSite* ActionSite() = 0;
    virtual ReportedSite* SiteOf(const MessageFileOwner& owner) = 0;

    // The stored notations of a content file, in order (its notation store's records).
    virtual std::vector<Notation> StoredNotations(MessageFile& file) = 0;

    // Advice pool: a merge of new content is in progress; the passes over the sites the
    // background evaluation has begun, and the number of the last one that reached the end of the
    // site list (0 while none has); its background receiver clears the stale inspector caches.
    virtual bool MergeInProgress() = 0;
    virtual std::uint64_t EvaluationPassesBegun() = 0;
    virtual std::uint64_t LastFinishedEvaluationPass() = 0;
    virtual void ClearCaches() = 0;
    // Action manager: a walk of the relevant actions from the start of the list before a report
    // is built, with the report's measure log and authentication.
    virtual void PrepareForReport(MeasureLogger* log, AuthenticationHandler& auth) = 0;
    // Resamples the action analyses (ResampleActionAnalysis).
    virtual void ResampleActionAnalysis(bool force) = 0;
    // The content reader's view of the message at `location`, read from its content file
    // (ReadMessageContentKind); failures propagate (no kind is guessed and stored).
    virtual MessageContentKind ReadContentKind(MessageLocation& location) = 0;
    // Property manager (the helpers below).
    virtual bool PrepareToEvaluateProperties(Instant now, bool compatible) = 0;
    virtual void EvaluateProperties(bool evaluateAll, ReportFile& report, std::uint32_t first,
                                    std::uint32_t second) = 0;
    virtual void UpdateReported() = 0;
    // Evaluation manager: a report was posted at `time`.
    virtual void SetLastReportTime(Instant time) = 0;
    // The CPU budget of long passes.
    virtual void BalanceCpu() = 0;
};

// No report services are plugged in.
class MissingReportManagerServices : public DebuggableException {};

// The services plugged in; MissingReportManagerServices without.
ReportManagerServices& Reporting();
// Plugs in the services (null: none); the caller keeps them alive.
void SetReportManagerServices(ReportManagerServices* services);
bool ReportManagerServicesInstalled();

// The content reader's view of the message at `location` (ActionContentFiller over its range of
// the content file).
MessageContentKind ReadMessageContentKind(MessageLocation& location);
// The stage timer's line, "{stage} {microseconds} microseconds elapsed", written to the debug
// log's evaluation timing under the label "ReportTimer".
void WriteReportTimerLine(std::string_view stage, std::string_view microseconds);
// The agent's property manager (PropertyManager::The()) as a report drives it: whether properties
// are due, their evaluation into `report` (the site headers of its tables found through
// `services`), and the record of what a posted report carried.
bool PrepareToEvaluateReportProperties(Instant now, bool compatible);
void EvaluateReportProperties(ReportManagerServices& services, bool evaluateAll, ReportFile& report,
                              std::uint32_t first, std::uint32_t second);
void UpdateReportedProperties();
// Revised question definitions purge the property manager's results, and the next report
// carries the columns again; with false, they no longer do.
void InstallPropertyManager(bool installed = true);
