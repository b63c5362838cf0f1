// The agent's own initialisation services: the platform's checks, settings, sleeps and locks,
// the revocation store, the process tables, the tunnel and download set-up, the content managers,
// the operator and custom sites, the inspector blacklist, the action manager's action site and
// evaluation context, the client authentication, the FIPS mode, the registration's share of the
// masthead, the workers and the user-interface channel.
#pragma once

#include "agent/client/InitialisationServices.h"

class AgentInitialisationServices final : public InitialisationServices {
public:
    ControlManager& Control() override;
    std::uint32_t NumericOption(std::uint32_t id) override;
    bool BooleanOption(std::uint32_t id) override;
    bool HasMinimumSystemRequirements() override;
    void UpgradeSettings() override;
    void StartupSleep(std::uint32_t seconds) override;
    void BalanceCpu() override;
    void AddApplicationToModuleList() override;
    void LoadRevocations(const FileLocation& file) override;
    void RefreshProcessTables() override;
    void SetPortRedirectionTunnel(std::uint32_t source, std::uint32_t destination) override;
    void OverrideHttps(const FileLocation& certificate) override;
    void CreateContentManagers() override;
    void SetUpDownloads(const FileLocation& downloadFolder) override;
    bool UpdateOperatorSet(const FileLocation& file, const Masthead& masthead) override;
    void ResolveOperatorSites(const FileLocation& file, const URL& actionSiteURL) override;
    void ResolveCustomSites() override;
    void SetInspectorBlacklist(const std::string& blacklist) override;
    FileLocation AllowedSitesFile() override;
    FileLocation ActionMasthead() override;
    FileLocation ActionMastheadBackup() override;
    bool EvaluateRelevanceAsString(std::string_view expression, std::string& out) override;
    Site* ActionSite() override;
    void SetActionSite(Site* site) override;
    void StopActiveAction() override;
    std::uint32_t ReadCounter(std::string_view name) override;
    void WriteCounter(std::string_view name, std::uint32_t value) override;
    void AdjustFileOwnershipAndSecurity(const FileLocation& location) override;
    void ReleaseSingleInstanceLock() override;
    bool HaveAuthenticationCertificate() override;
    bool TestClientAuthentication(std::uint64_t computerId, const FileLocation& masthead) override;
    bool RefreshFipsMode(const FileLocation& masthead) override;
    void TransferToRegistration(const Masthead& masthead) override;
    void PauseWorkersForNewSettings() override;
    void NewSite(Site& site) override;
    void UpdateSite(Site& site) override;
};

// The agent's one set, which InstallControlServices installs.
AgentInitialisationServices& TheAgentInitialisationServices();
