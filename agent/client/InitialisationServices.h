// What the agent's initialisation and the sites from the masthead need of the platform and of the
// workers and managers that the start-up creates: the system check, the settings upgrade, the
// start-up sleep, the CPU budget, the revocation store, the process tables, the download set-up,
// the tunnel settings, the content managers, the operator sites, the inspector blacklist, the
// action manager's action site, the single-instance lock and the workers that take the masthead's
// settings. Each default does the agent's own work; tests install doubles. Main thread only.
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
    virtual ControlManager& Control();
    // Option-cache values by id.
    virtual std::uint32_t NumericOption(std::uint32_t id);
    virtual bool BooleanOption(std::uint32_t id);

    virtual bool HasMinimumSystemRequirements();
    // The one-time upgrade of old settings.
    virtual void UpgradeSettings();
    // Waits `seconds`, ending early when a stop request wakes the thread killer.
    virtual void StartupSleep(std::uint32_t seconds);
    // Lets the agent's CPU budget pace the work.
    virtual void BalanceCpu();
    // Adds the agent to the list of modules that inspectors report.
    virtual void AddApplicationToModuleList();
    // Reads the revocation file into the process's revocation store; throws what reading throws.
    virtual void LoadRevocations(const FileLocation& file);
    // The application-usage conflict tables and the choice of the download module.
    virtual void RefreshProcessTables();
    // Gives the tunnel redirection ports to the download transfer, the relay selection and the
    // download configuration.
    virtual void SetPortRedirectionTunnel(std::uint32_t source, std::uint32_t destination);
    // Trusts the tunnel certificate file for HTTPS.
    virtual void OverrideHttps(const FileLocation& certificate);
    // Creates the advice pool and the notation cache, the message cache, the gather manager and
    // the evaluation manager, once per process.
    virtual void CreateContentManagers();
    // Points the download manager at its folders (the download folder given; its cache, peer
    // cache and plug-in folders inside the storage folder) and sets up the download plug-ins.
    virtual void SetUpDownloads(const FileLocation& downloadFolder);
    // Hands the operator list of the action masthead `file` to the operator-set manager: true when
    // the set changed.
    virtual bool UpdateOperatorSet(const FileLocation& file, const Masthead& masthead);
    // Adds and removes the operator sites after the operator-set manager's set.
    virtual void ResolveOperatorSites(const FileLocation& file, const URL& actionSiteURL);
    // Brings the custom sites in line with the "CustomSites" setting.
    virtual void ResolveCustomSites();
    // Installs the inspector blacklist text.
    virtual void SetInspectorBlacklist(const std::string& blacklist);
    // Where "AllowedSites.json" lives: beside the agent executable.
    virtual FileLocation AllowedSitesFile();
    // The action site's masthead file and the backup of it.
    virtual FileLocation ActionMasthead();
    virtual FileLocation ActionMastheadBackup();

    // Evaluates a relevance expression in the action manager's evaluation context (the agent's
    // inspector context); false when it cannot be evaluated.
    virtual bool EvaluateRelevanceAsString(std::string_view expression, std::string& out);

    // The action manager's master action site.
    virtual Site* ActionSite();
    virtual void SetActionSite(Site* site);
    virtual void StopActiveAction();

    // The revocation-read counter `name` of the global option store (0 when missing), and its
    // new value.
    virtual std::uint32_t ReadCounter(std::string_view name);
    virtual void WriteCounter(std::string_view name, std::uint32_t value);

    // Fixes the owner and permissions of a folder after an upgrade.
    virtual void AdjustFileOwnershipAndSecurity(const FileLocation& location);
    virtual void ReleaseSingleInstanceLock();

    // Whether the agent holds a client certificate, and whether it verifies for `computerId`
    // against the action masthead `masthead`.
    virtual bool HaveAuthenticationCertificate();
    virtual bool TestClientAuthentication(std::uint64_t computerId, const FileLocation& masthead);
    // Re-initialises the FIPS mode after the action masthead was replaced; false on failure.
    virtual bool RefreshFipsMode(const FileLocation& masthead);
    // The registration's share of the action masthead (its site serial number).
    virtual void TransferToRegistration(const Masthead& masthead);
    // Pauses the fast-query and HTTPS server workers, when they run, so that they take the new
    // masthead settings when the loop resumes them.
    virtual void PauseWorkersForNewSettings();
    // Tells the user-interface channel of a new or changed site.
    virtual void NewSite(Site& site);
    virtual void UpdateSite(Site& site);

    // Installs the services (null: the defaults); the caller keeps them alive.
    static void Install(InitialisationServices* services);
    static InitialisationServices& Current();
};
