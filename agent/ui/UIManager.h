// The start of the user-interface subsystem. UIInit runs once at the agent's start, on the main
// thread: it makes the session base folder empty, builds the user-interface cache from the
// support and reference folders (the support folder's files win), works out the dashboard pages,
// puts the action site's icon in, reads the user-interface settings, tells the action manager
// whether offers can be shown, and creates the user-interface manager, which starts its thread.
// TerminateUI (UIMain.h) ends it at the stop.
#pragma once

#include "agent/control/ClientBusyTracker.h"
#include "agent/ui/UIMain.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct InitialUISettings;

// What the start-up reads from the agent's settings and tells the action manager.
class UIStartupServices {
public:
    virtual ~UIStartupServices() = default;
    // The client setting's text, when the setting exists.
    virtual std::optional<std::string> SettingText(std::string_view name) = 0;
    virtual bool SettingBoolean(std::string_view name, bool defaultValue) = 0;
    virtual std::uint32_t SettingNumeric(std::string_view name, std::uint32_t minimum,
                                         std::uint32_t maximum, std::uint32_t defaultValue) = 0;
    // The postponed-action remind interval and, when one is stored, the remind time.
    virtual TimeInterval RemindInterval() = 0;
    virtual std::optional<Instant> RemindTime() = 0;
    virtual void SetCanDisplayOffers(bool can) = 0;
};

// The start-up, with the action site's folder (its icon wins over the cache's). `startFlag` and
// `openActionHistory` are handed to the manager.
void UIInit(const FileLocation& actionSiteFolder, bool startFlag, bool openActionHistory,
            ClientBusyTracker& busy, UIStartupServices& services);

// Whether a file of that name belongs in the cache: every name without a leading "_", and of
// those with one only the icon, the empty-selection page, the two unprocessed dashboards and the
// "_brand….xlat" translations.
bool ShouldPlaceFileInCache(const FileLocation& file);
// Copies the files of `source` the cache takes, and those of its folders one level down, into
// `cache`, keeping files already there.
void CopyFilesIntoMergedCache(const FileLocation& source, const FileLocation& cache);
// Works out the dashboards of the cache and of its folders into their current pages.
void PreprocessDashboards(const FileLocation& cache);
// "None" 0, "UI" 1, "NonTrivial" 2, "All" 3, without case; anything else 1.
std::uint32_t StringToHistoryMode(std::string_view text);
// The settings every user-interface program starts with; tells the action manager whether
// offers can be shown on the way.
InitialUISettings ReadInitialUISettings(UIStartupServices& services);
// The session base folder: the setting's folder plus "ClientUI", else the default one.
FileLocation SessionBaseDirectory(UIStartupServices& services);
