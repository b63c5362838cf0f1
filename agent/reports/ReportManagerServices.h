// ReportManagerServices: what the report manager asks of the rest of the agent. The control
// manager, the clock and the logs; the registration server's capabilities; the sites as the report
// sees them; the action analyses; and the work of services that are not built yet (the action
// manager's preparation, the property manager, the evaluation manager, the advice pool), and the
// content reader that classifies a message. Each service plugs in its own part when it exists;
// until then the defaults answer "nothing there" and do nothing. Tests replace any of them.
#pragma once

#include "agent/net/http/auth/ClientAuthenticationCredentials.h"
#include "agent/reports/ReportFile.h"
#include "agent/sites/notation/Notation.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ControlManager;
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
    virtual bool IsOperator() const { return false; }
    virtual bool IsCustom() const { return false; }
    // The file of deletion notices kept for the site.
    virtual FileLocation DeletedStore() const = 0;
    // The site-data and content folders (used of the master action site).
    virtual FileLocation DataFolder() const = 0;
    virtual FileLocation ContentFolder() const = 0;
    // The site's state differs from what is saved; Save writes it with the computer id.
    virtual bool IsChanged() const { return false; }
    virtual void Save(std::uint64_t /*computerId*/) {}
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
    virtual void LogEntry(std::string_view text);
    virtual void DebugMessage(std::string_view text);
    virtual void VerboseMessage(std::string_view text);
    virtual void PostReportError(std::string_view text);
    // Stage timing: whether it is on, and one timed stage's line.
    virtual bool TimingOn();
    virtual void ReportTimer(std::string_view stage, std::string_view microseconds);

    virtual Instant Now();
    // The control manager (the process's by default).
    virtual ControlManager& Control();
    // A restart command waits to be carried out.
    virtual bool HasRestartCommand() { return false; }
    // An action is running.
    virtual bool ActionActive() { return false; }
    // The time stamp of the process table's latest pass.
    virtual Instant ProcessTableTime() { return Now(); }
    virtual std::uint64_t ComputerId() { return 0; }

    // The registration server's capabilities and its apparent date (the registration's by
    // default).
    virtual bool IsEncryptionCompatible();
    virtual bool IsActivationsCompatible();
    virtual bool IsSignedReportCompatible();
    virtual bool IsShaNextCompatible();
    virtual Instant ApparentServerDate();
    // The encryption certificate of the action site's masthead (kept by the services until the
    // next call); null when none loads.
    virtual X509* LoadEncryptionCertificate();
    // The client authentication's credentials when the agent holds a certificate and key: the
    // report is signed with them. False without.
    virtual bool SigningCredentials(ClientAuthenticationCredentials& credentials);
    virtual void SetEncryptReportContext(bool encrypted, bool desired, std::string_view failure);
    // The allowed signature hash algorithms, weakest first.
    virtual std::vector<std::string> SignatureAlgorithms() { return {"sha1", "sha256"}; }

    // Sites in the order of the site list; the master action site (null without one); the site
    // of a content file's owner (null when it is none).
    virtual std::vector<ReportedSite*> Sites() { return {}; }
    virtual ReportedSite* ActionSite() { return nullptr; }
    virtual ReportedSite* SiteOf(const MessageFileOwner&) { return nullptr; }

    // The stored notations of a content file, in order (its notation store's records).
    virtual std::vector<Notation> StoredNotations(MessageFile&) { return {}; }

    // Advice pool.
    virtual bool MergeInProgress() { return false; }
    virtual bool InSiteLoop() { return true; }
    virtual void ClearCaches() {}
    // Action manager.
    virtual void PrepareForReport() {}
    // Resamples the action analyses (the agent's own, by default).
    virtual void ResampleActionAnalysis(bool force);
    // The content reader's view of the message at `location`, read from its content file;
    // failures propagate (no kind is guessed and stored).
    virtual MessageContentKind ReadContentKind(MessageLocation& location);
    // Property manager: the agent's once InstallPropertyManager ran; until then nothing is due.
    virtual bool PrepareToEvaluateProperties(Instant now, bool compatible);
    virtual void EvaluateProperties(bool evaluateAll, ReportFile& report, std::uint32_t first,
                                    std::uint32_t second);
    virtual void UpdateReported();
    // Evaluation manager.
    virtual void SetLastReportTime(Instant) {}
    // The CPU budget of long passes.
    virtual void BalanceCpu() {}
};

// The services in use: the ones plugged in, or the defaults.
ReportManagerServices& Reporting();
// Plugs in the services (null: the defaults); the caller keeps them alive.
void SetReportManagerServices(ReportManagerServices* services);
// Whether services were plugged in (not the defaults).
bool ReportManagerServicesInstalled();
// Lets the default services drive the agent's property manager (PropertyManager::The()), and
// revised question definitions purge its results; with false, stops both.
void InstallPropertyManager(bool installed = true);
