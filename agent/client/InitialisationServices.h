// What the agent's initialisation and the sites from the masthead need of the platform and of the
// workers and managers that the start-up creates: the system check, the settings upgrade, the
// start-up sleep, the CPU budget, the revocation store, the process tables, the download set-up,
// the tunnel settings, the content managers, the operator sites, the inspector blacklist, the
// action manager's action site, the single-instance lock and the workers that take the masthead's
// settings. The agent's own (AgentInitialisationServices.h) are installed with the control
// services; tests install doubles. Main thread only.
#pragma once

#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>
#include <string_view>

class ControlManager;
class Masthead;
class Site;

class InitialisationServices {
public:
    virtual ~InitialisationServices() = default;

    // The control manager that records stop requests and client resets.
    virtual ControlManager& Control() = 0;
    // Option-cache values by id.
    virtual std::uint32_t NumericOption(std::uint32_t id) = 0;
    virtual bool BooleanOption(std::uint32_t id) = 0;

    virtual bool HasMinimumSystemRequirements() = 0;
    // The one-time upgrade of old settings.
    virtual void UpgradeSettings() = 0;
    // Waits `seconds`, ending early when a stop request wakes the thread killer.
    virtual void StartupSleep(std::uint32_t seconds) = 0;
    // Lets the agent's CPU budget pace the work.
    virtual void BalanceCpu() = 0;
    // Adds the agent to the list of modules that inspectors report.
    virtual void AddApplicationToModuleList() = 0;
    // Reads the revocation file into the process's revocation store; throws what reading throws.
    virtual void LoadRevocations(const FileLocation& file) = 0;
    // The application-usage conflict tables and the choice of the download module.
    virtual void RefreshProcessTables() = 0;
    // Gives the tunnel redirection ports to the download transfer, the relay selection and the
    // download configuration.
    virtual void SetPortRedirectionTunnel(std::uint32_t source, std::uint32_t destination) = 0;
    // Trusts the tunnel certificate file for HTTPS.
    virtual void OverrideHttps(const FileLocation& certificate) = 0;
    // Creates the advice pool and the notation cache, the message cache, the gather manager and
    // the evaluation manager, once per process.
    virtual void CreateContentManagers() = 0;
    // Points the download manager at its folders (the download folder given; its cache, peer
    // cache and plug-in folders inside the storage folder) and sets up the download plug-ins.
    virtual void SetUpDownloads(const FileLocation& downloadFolder) = 0;
    // Hands the operator list of the action masthead `file` to the operator-set manager: true when
    // the set changed.
    virtual bool UpdateOperatorSet(const FileLocation& file, const Masthead& masthead) = 0;
    // Adds and removes the operator sites after the operator-set manager's set.
    virtual void ResolveOperatorSites(const FileLocation& file, const URL& actionSiteURL) = 0;
    // Brings the custom sites in line with the "CustomSites" setting.
    virtual void ResolveCustomSites() = 0;
    // Installs the inspector blacklist text.
    virtual void SetInspectorBlacklist(const std::string& blacklist) = 0;
    // Where "AllowedSites.json" lives: beside the agent executable.
    virtual FileLocation AllowedSitesFile() = 0;
    // The action site's masthead file and the backup of it.
    virtual FileLocation ActionMasthead() = 0;
    virtual FileLocation ActionMastheadBackup() = 0;

    // Evaluates a relevance expression in the action manager's evaluation context (the agent's
    // inspector context); false when it cannot be evaluated.
    virtual bool EvaluateRelevanceAsString(std::string_view expression, std::string& out) = 0;

    // The action manager's master action site.
    virtual Site* ActionSite() = 0;
    virtual void SetActionSite(Site* site) = 0;
    virtual void StopActiveAction() = 0;

    // The revocation-read counter `name` of the global option store (0 when missing), and its
    // new value.
    virtual std::uint32_t ReadCounter(std::string_view name) = 0;
    virtual void WriteCounter(std::string_view name, std::uint32_t value) = 0;

    // Fixes the owner and permissions of a folder after an upgrade.
    virtual void AdjustFileOwnershipAndSecurity(const FileLocation& location) = 0;
    virtual void ReleaseSingleInstanceLock() = 0;

    // Whether the agent holds a client certificate, and whether it verifies for `computerId`
    // against the action masthead `masthead`.
    virtual bool HaveAuthenticationCertificate() = 0;
    virtual bool TestClientAuthentication(std::uint64_t computerId,
                                          const FileLocation& masthead) = 0;
    // Re-initialises the FIPS mode after the action masthead was replaced; false on failure.
    virtual bool RefreshFipsMode(const FileLocation& masthead) = 0;
    // The registration's share of the action masthead (its site serial number).
    virtual void TransferToRegistration(const Masthead& masthead) = 0;
    // Pauses the fast-query and HTTPS server workers, when they run, so that they take the new
    // masthead settings when the loop resumes them.
    virtual void PauseWorkersForNewSettings() = 0;
    // Tells the user-interface channel of a new or changed site.
    virtual void NewSite(Site& site) = 0;
    virtual void UpdateSite(Site& site) = 0;

    // Installs the services (null: none); the caller keeps them alive.
    static void Install(InitialisationServices* services);
    static bool IsInstalled();
    // The installed services; throws MissingRequiredService when there are none.
    static InitialisationServices& Current();
};
