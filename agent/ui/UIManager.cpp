// The start-up of the user-interface subsystem: the session base folder, the merged cache with
// its dashboards and icon, the settings every program starts with, and the manager.
#include "agent/ui/UIManager.h"

#include "agent/ui/manager/IOMan.h"
#include "agent/ui/manager/UIFileNames.h"
#include "agent/ui/manager/UISessionFolders.h"
#include "agent/ui/messages/UIModeWords.h"
#include "agent/ui/pages/PreprocessRelevance.h"
#include "files/operations/UnixTemporaryLocations.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileRetry.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::string PathOf(const FileLocation& location) {
    return UTF8ToStd(location.PathRef());
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool ShouldPlace(const std::string& name) {
    if (name.empty() || name.front() != '_') return true;
    for (const FileName& kept :
         {IconFileName(), NoSelectionFileName(), UnprocessedDashboardFileName(),
          UnprocessedTechnicianDashboardFileName()})
        if (name == UTF8ToStd(kept.NameURef())) return true;
    return name.starts_with("_brand") && name.ends_with(".xlat");
}

// Copies `from` to `to` unless something is there already.
void CopyIfAbsent(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(to, error))) return;
    fs::copy_file(from, to, fs::copy_options::skip_existing);
}

std::string Text(UIStartupServices& services, std::string_view name, std::string_view fallback) {
    return services.SettingText(name).value_or(std::string(fallback));
}

TimeInterval Days(std::uint32_t days) {
    return TimeInterval::Second() * 86400 * static_cast<std::int64_t>(days);
}

} // namespace

bool ShouldPlaceFileInCache(const FileLocation& file) {
    return ShouldPlace(UTF8ToStd(file.Name().NameURef()));
}

void CopyFilesIntoMergedCache(const FileLocation& source, const FileLocation& cache) {
    const fs::path from(PathOf(source));
    const fs::path into(PathOf(cache));
    std::error_code error;
    if (!fs::is_directory(from, error)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_regular_file(status)) {
            if (ShouldPlace(name)) CopyIfAbsent(entry.path(), into / name);
            continue;
        }
        if (!fs::is_directory(status)) continue;
        ForceDirectoryExistenceWithRetry(cache.Child(StdToUTF8Ref(name)),
                                         ClientFileRetryLog::The());
        for (const fs::directory_entry& inner : fs::directory_iterator(entry.path())) {
            const std::string innerName = inner.path().filename().string();
            if (fs::is_regular_file(inner.symlink_status()) && ShouldPlace(innerName))
                CopyIfAbsent(inner.path(), into / name / innerName);
        }
    }
}

// Content decides what the pages hold: a page that cannot be worked out is logged and left
// without its current page, and never stops the start-up.
void PreprocessDashboards(const FileLocation& cache) {
    const PageEvaluationTimer timer(DashboardEvaluationLimit());
    const fs::path folder(PathOf(cache));
    const std::string dashboard = UTF8ToStd(UnprocessedDashboardFileName().NameURef());
    std::error_code error;
    if (fs::is_directory(folder, error))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (fs::is_directory(entry.symlink_status()) &&
                fs::is_regular_file(entry.path() / dashboard)) {
                const FileLocation tab =
                    cache.Child(StdToUTF8Ref(entry.path().filename().string()));
                PreprocessRelevance(tab.Child(UnprocessedDashboardFileName().NameURef()),
                                    tab.Child(StandardDashboardFileName().NameURef()));
            }
    PreprocessRelevance(cache.Child(UnprocessedDashboardFileName().NameURef()),
                        cache.Child(StandardDashboardFileName().NameURef()));
    PreprocessRelevance(cache.Child(UnprocessedTechnicianDashboardFileName().NameURef()),
                        cache.Child(TechnicianDashboardFileName().NameURef()));
}

std::uint32_t StringToHistoryMode(std::string_view text) {
    if (EqualsIgnoringCase(text, "None")) return 0;
    if (EqualsIgnoringCase(text, "NonTrivial")) return 2;
    if (EqualsIgnoringCase(text, "All")) return 3;
    return 1;
}

InitialUISettings ReadInitialUISettings(UIStartupServices& services) {
    InitialUISettings settings;
    settings.remindInterval = services.RemindInterval();
    if (const std::optional<Instant> remind = services.RemindTime())
        settings.remindTime = TimeObject(*remind, TimeZone());
    const std::optional<std::string> selfService =
        services.SettingText("_ZELClient_ActionManager_SelfServiceApp");
    const bool offers = selfService && !selfService->empty();
    services.SetCanDisplayOffers(offers);

    settings.historyMode =
        StringToHistoryMode(Text(services, "_ZELClient_ActionManager_HistoryModeUser", "UI"));
    settings.maxHistoryAge = Days(services.SettingNumeric(
        "_ZELClient_ActionManager_HistoryDisplayDaysUser", 0, 4294967295u, 30));
    settings.techHistoryMode =
        StringToHistoryMode(Text(services, "_ZELClient_ActionManager_HistoryModeTech", "All"));
    settings.maxTechHistoryAge = Days(services.SettingNumeric(
        "_ZELClient_ActionManager_HistoryDisplayDaysTech", 0, 4294967295u, 30));
    settings.balloonMode = static_cast<std::uint32_t>(GetBalloonModeFromString(
        StdToUTF8Ref(Text(services, "_ZELClient_ActionManager_BalloonMode", "HalfBalloon"))));
    settings.trayMode = static_cast<std::uint32_t>(GetTrayModeFromString(
        StdToUTF8Ref(Text(services, "_ZELClient_ActionManager_TrayMode", "OffersTray"))));
    settings.hasMainDialog = false;
    settings.allowSnooze = services.SettingBoolean("_ZELClient_ActionManager_UIAllowSnooze", true);
    settings.alwaysTopmost =
        services.SettingBoolean("_ZELClient_ActionManager_UIAlwaysTopmost", false);
    settings.displaySingleActionSummary =
        services.SettingBoolean("_ZELClient_ActionManager_DisplaySingleActionSummary", true);
    settings.useLocale = services.SettingBoolean("_ZELClient_ActionManager_LocaleEnable", true);
    settings.persistRunningMessage =
        services.SettingBoolean("_ZELClient_ActionManager_PersistRunningMessage", false);
    settings.topmostRunningMessage =
        services.SettingBoolean("_ZELClient_ActionManager_UIActionRunningTopmost", false);
    settings.idleThreshold = TimeInterval::Second() *
                             services.SettingNumeric("_ZELClient_PowerHistory_IdleThresholdSeconds",
                                                     0, 4294967295u, 600);
    settings.useActivityTracking =
        services.SettingBoolean("_ZELClient_PowerHistory_EnablePowerHistory", false);
    settings.actionRunningTray =
        services.SettingBoolean("_ZELClient_ActionManager_ActionRunningTray", false);
    if (const std::optional<std::string> tab =
            services.SettingText("_ZELClient_ActionManager_InitialUITab"))
        settings.initialTabID = CopiedUString<UTF8>(StdToUTF8Ref(*tab));
    settings.hideProgressTab =
        services.SettingBoolean("_ZELClient_ActionManager_HideProgressTab", false);
    settings.mainDialogMinWidth =
        services.SettingNumeric("_ZELClient_ActionManager_InitialMainDialogWidth", 0, 1600, 800);
    settings.mainDialogMinHeight =
        services.SettingNumeric("_ZELClient_ActionManager_InitialMainDialogHeight", 0, 1200, 600);
    if (offers) settings.selfServiceApp = CopiedUString<UTF8>(StdToUTF8Ref(*selfService));
    settings.vupv2Mode = GetVUPv2ModeFromString(
        StdToUTF8Ref(Text(services, "_ZELClient_ActionManager_VUPv2Mode", "VUPV2UINone")));
    settings.vupv3Enable = services.SettingBoolean("_ZELClient_ActionManager_VUPv3Enable", false);
    return settings;
}

FileLocation SessionBaseDirectory(UIStartupServices& services) {
    const std::string folder = Text(services, "_ZELClient_ActionManager_UISessionDirectory", "");
    if (folder.empty()) return UISessionDefaultDirectory(U8(""));
    return FileLocation(StdToUTF8Ref(folder)).Child(U8("ClientUI"));
}

void UIInit(const FileLocation& actionSiteFolder, bool startFlag, bool openActionHistory,
            ClientBusyTracker& busy, UIStartupServices& services) {
    const FileLocation& reference = StoragePath::GetUIReferenceLocation();
    const FileLocation& support = StoragePath::GetUISupportLocation();
    const FileLocation& cache = StoragePath::GetUICacheLocation();

    // The default folder lies in the shared temporary folder, so its parent is the agent's too.
    // A folder that cannot be made stops no start: the manager runs without programs until a
    // start of one makes it.
    IOManSettings manager;
    manager.baseFolder = SessionBaseDirectory(services);
    manager.baseFolderParentOwned =
        Text(services, "_ZELClient_ActionManager_UISessionDirectory", "").empty();
    if (!manager.baseFolder.IsEmpty())
        manager.baseFolderFailure = TryToPrepareSessionBaseDirectory(
            PathOf(manager.baseFolder), manager.baseFolderParentOwned, manager.baseFolderHeld);

    StoragePath::DeleteIfEqualToOrBelowDataLocation(cache);
    ForceDirectoryExistenceWithRetry(cache, ClientFileRetryLog::The());
    StoragePath::DeleteIfEqualToOrBelowDataLocation(StoragePath::DeprecatedGetUISessionLocation());

    CopyFilesIntoMergedCache(support, cache);
    CopyFilesIntoMergedCache(reference, cache);
    PreprocessDashboards(cache);

    const std::string icon = UTF8ToStd(IconFileName().NameURef());
    std::error_code error;
    if (!actionSiteFolder.IsEmpty() &&
        fs::is_regular_file(fs::path(PathOf(actionSiteFolder)) / icon, error))
        ForceCopyFileWithRetry(actionSiteFolder.Child(StdToUTF8Ref(icon)),
                               cache.Child(StdToUTF8Ref(icon)), ClientFileRetryLog::The());

    manager.programLocation = StoragePath::GetUIAppLocation();
    manager.cacheFolder = cache;
    manager.actionHistoryLocation = StoragePath::GetActionHistoryLocation();
    manager.userSettingsLocation = StoragePath::GetUserSettingsLocation();
    manager.initialSettings = ReadInitialUISettings(services);
    manager.uiArgument = Text(services, "_ZELClient_ActionManager_UIArg", "");
    manager.startFlag = startFlag;
    manager.openActionHistory = openActionHistory;
    manager.enableModeText = Text(services, "_ZELClient_ActionManager_UIEnableMode", "All");
    manager.missingHoldModeText =
        Text(services, "_ZELClient_ActionManager_UIMissingHoldMode", "failed");
    manager.bypassTranscoding =
        services.SettingBoolean("_ZELClient_Bypass_OfferHTML_Transcoding", false);
    UIMainInitialize(manager, busy, IOManEnvironment());
}
