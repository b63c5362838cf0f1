// The start-up's check of the agent's wiring.
#include "agent/client/RequiredServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/manager/ActionCycle.h"
#include "agent/actions/manager/ActionDownloads.h"
#include "agent/actions/manager/DistributionPeriod.h"
#include "agent/actions/manager/TakingAnAction.h"
#include "agent/actions/running/RunningActionServices.h"
#include "agent/client/AgentServices.h"
#include "agent/client/ClientDebugMessages.h"
#include "agent/client/FoundationDebugLog.h"
#include "agent/client/InitialisationServices.h"
#include "agent/client/LoopServices.h"
#include "agent/client/MissingRequiredService.h"
#include "agent/clientauth/ClientAuthenticationServices.h"
#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/LogRotation.h"
#include "agent/control/operators/OperatorSiteSets.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/polling/CommandPollingManager.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/crypto/CryptoSetUp.h"
#include "agent/eval/context/ClientA2AContext.h"
#include "agent/eval/context/EvalProcessTable.h"
#include "agent/eval/context/TarnelServices.h"
#include "agent/main/commands/MastheadDerivedKeysEncryptor.h"
#include "agent/main/driver/UIConnect.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/main/workers/WorkerSetup.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationServices.h"
#include "agent/reports/ReportFileServices.h"
#include "agent/reports/ReportManagerServices.h"
#include "agent/reports/archive/ArchiveBuild.h"
#include "agent/reports/archive/ArchiveManager.h"
#include "agent/settings/configfiles/PasswordReencryption.h"
#include "agent/settings/configfiles/TextObfuscator.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/content/LocationEvents.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/notation/NotationStore.h"
#include "agent/sites/subscription/SubscriptionServices.h"
#include "agent/ui/UIMain.h"
#include "agent/ui/compliance/ClientAPIManager.h"
#include "agent/ui/manager/IOManServices.h"
#include "agent/ui/pages/PageRelevanceServices.h"
#include "agent/webserver/config/HTTPServerLogger.h"
#include "files/storage/ClientFileRetryLog.h"
#include "relevance/engine/registry/InspectorFamilyMark.h"

#include <utility>

#ifndef ZEL_AGENT_INSPECTOR_FAMILIES
#error "the build names the inspector families the agent links"
#endif

namespace {

void Add(std::vector<std::string>& to, std::vector<std::string> more) {
    for (std::string& name : more)
        to.push_back(std::move(name));
}

} // namespace

AgentServiceCheck CheckAgentServices() {
    AgentServiceCheck check;
    std::vector<std::string>& missing = check.missing;

    const LoopServices* loop = InstalledLoopServicesOrNull();
    if (loop == nullptr) {
        missing.emplace_back("loop services");
    } else {
        Add(missing, MissingLoopServices(*loop));
        Add(check.notBuiltYet, AbsentLoopServices(*loop));
    }
    Add(missing, MissingSiteGatherHooks(GetSiteGatherHooks()));
    Add(missing, Site::MissingHooks());
    const std::pair<const char*, bool> seams[] = {
        {"agent inspector context", AdviceListReceiver::context != nullptr},
        {"agent inspector context services", TarnelServices::IsInstalled()},
        {"advice list evaluator", ContentAdviceList::TheAdviceList().Evaluator() != nullptr},
        {"advice pool background services", BackgroundServices::IsInstalled()},
        {"advice control services", AdviceControlServices::IsInstalled()},
        {"action manager services", ActionManagerServices::IsInstalled()},
        {"subscription services", SubscriptionServices::IsInstalled()},
        {"operator site services", OperatorSiteServices::IsInstalled()},
        {"evaluation services", EvaluationManager::ServicesInstalled()},
        {"gather manager services", GatherManager::The().HasServices()},
        {"gather busy tracker", GatherBusyTrackerInstalled()},
        {"location events", LocationEvents::Installed() != nullptr},
        {"evaluation timer services", EvaluationTimerServices::Installed() != nullptr},
        {"control manager services", ControlManager::The().HasServices()},
        {"power save services", ControlManager::The().HasPowerSaveServices()},
        {"control command services", ControlManager::The().HasCommandServices()},
        {"command polling services", CommandPollingServicesInstalled()},
        {"report manager services", ReportManagerServicesInstalled()},
        {"report writer services", ReportFileServicesInstalled()},
        {"archive build services", ArchiveBuildServicesInstalled()},
        {"archive manager services", ArchiveManagerServicesInstalled()},
        {"agent log services", Log::HasServices()},
        {"property manager services", PropertyManager::The().HasServices()},
        {"worker set-up services", WorkerSetupServicesInstalled()},
        {"client authentication", ClientAuthentication::IsPlugged()},
        {"registration services", RegistrationServicesInstalled()},
        {"client authentication services", ClientAuthenticationServicesInstalled()},
        {"initialisation services", InitialisationServices::IsInstalled()},
        {"user-interface manager", GetIOMan() != nullptr},
        {"user-interface callbacks", UIConnect::HasServices()},
        {"page relevance services", PageRelevanceServicesInstalled()},
        {"user-interface download estimates", IOManDownloadEstimatesInstalled()},
        {"action download services", ActionDownloadServices::IsInstalled()},
        {"distribution services", DistributionServices::IsInstalled()},
        {"download phase services", DownloadPhaseServices::IsInstalled()},
        {"compliance manager services", ClientAPIManager::The().Thread() != nullptr},
        {"offer manager", OfferManagerServices::IsInstalled()},
        {"running action services", RunningActionServices::IsInstalled()},
        {"action taking services", TakeActionServices::IsInstalled()},
        {"action cycle services", ActionCycleServices::IsInstalled()},
        {"action evaluation context", ActionManager::The().GetEvalContext() != nullptr},
        {"HTTPS server logger", HTTPServerLogger::s_logger != nullptr},
        {"companion agent context", ClientA2AContext::IsInstalled()},
        {"crypto set-up context", CryptoSetUpContextInstalled()},
        {"masthead keys encryption", MastheadDerivedKeysEncryptor::Installed() != nullptr},
        {"option values", OptionsManager::HasOptionValues()},
        {"idle evaluation control", IdleInterruptor::HasIdleEvaluation()},
        {"process table", EvalProcessTable::Registered() != nullptr},
        {"site masthead guard", Site::HasMastheadGuard()},
        {"site user-interface hooks", Site::HasInterfaceHooks()},
        {"stored value protection", textobfuscator::TextObfuscatorInstalled() &&
                                        textobfuscator::PasswordReencryptorInstalled()},
        {"site notation store", StoredNotationFile::IsInstalled()},
        {"legacy notation conversions", NotationFile::HasLegacyConversions()},
        {"file retry log", ClientFileRetryLog::IsInstalled()},
        {"foundation debug log", FoundationDebugLogInstalled()},
        {"log file notes", LogFileNotes::IsInstalled()},
    };
    for (const auto& [name, present] : seams)
        if (!present) missing.emplace_back(name);
    for (const std::string& family : MissingInspectorFamilies(ZEL_AGENT_INSPECTOR_FAMILIES))
        missing.push_back("inspector family " + family);
    return check;
}

void RequireAgentServices() {
    const AgentServiceCheck check = CheckAgentServices();
    if (!check.missing.empty()) {
        std::string names;
        for (const std::string& name : check.missing)
            names += (names.empty() ? "" : ", ") + name;
        throw MissingRequiredService(names);
    }
    for (const std::string& name : check.notBuiltYet)
        ClientDebug::Message("Service not built yet: " + name);
}
