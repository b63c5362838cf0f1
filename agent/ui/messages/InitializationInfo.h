// InitializationInfo: the first message on a new channel. It tells the user-interface program
// the folder for its working files, carries the support files it needs (translations, branding,
// the icon and the prepared pages) whole, and gives the settings it starts with
// (InitialUISettings). The agent builds one per channel from the files that start-up prepared;
// the user-interface program fills an empty one from the message and looks its translation and
// branding files up here.
//
// No frame may be longer than cMaxUIFrameLength, and a channel that cannot carry the message
// could never be started: a support file that would carry the document past the limit is left
// out, and its name is kept in LeftOutSupportFiles() for the caller to report.
#pragma once

#include "agent/ui/messages/FileTransfer.h"
#include "agent/ui/messages/XMLSerialize.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filelocation/FileName.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

// The settings a user-interface program starts with.
struct InitialUISettings {
    TimeInterval remindInterval;
    // The time of the next reminder, when one is set.
    NullOr<TimeObject> remindTime;
    std::uint32_t historyMode = 0;
    std::uint32_t techHistoryMode = 0;
    NullOr<TimeInterval> maxHistoryAge;
    NullOr<TimeInterval> maxTechHistoryAge;
    std::uint32_t balloonMode = 1;
    std::uint32_t trayMode = 2;
    bool hasMainDialog = true;
    bool allowSnooze = true;
    bool alwaysTopmost = false;
    bool displaySingleActionSummary = true;
    bool useLocale = false;
    // The idle threshold of the power history.
    TimeInterval idleThreshold;
    bool useActivityTracking = false;
    bool actionRunningTray = false;
    NullOr<CopiedUString<UTF8>> initialTabID;
    bool hideProgressTab = false;
    std::uint32_t mainDialogMinWidth = 0;
    std::uint32_t mainDialogMinHeight = 0;
    NullOr<CopiedUString<UTF8>> selfServiceApp;
    bool persistRunningMessage = false;
    bool topmostRunningMessage = false;
    std::uint32_t vupv2Mode = 0;
    bool vupv3Enable = false;
};

template <class Archive, class Self>
requires UIFieldListOf<Self, InitialUISettings>
void XMLSerialize(Archive& archive, Self& s) {
    XMLSerialize(archive, "RemindInterval", s.remindInterval);
    XMLSerialize(archive, "RemindTime", s.remindTime);
    XMLSerialize(archive, "HistoryMode", s.historyMode);
    XMLSerialize(archive, "TechHistoryMode", s.techHistoryMode);
    XMLSerialize(archive, "MaxHistoryAge", s.maxHistoryAge);
    XMLSerialize(archive, "MaxTechHistoryAge", s.maxTechHistoryAge);
    XMLSerialize(archive, "BalloonMode", s.balloonMode);
    XMLSerialize(archive, "TrayMode", s.trayMode);
    XMLSerialize(archive, "HasMainDialog", s.hasMainDialog);
    XMLSerialize(archive, "AllowSnooze", s.allowSnooze);
    XMLSerialize(archive, "AlwaysTopmost", s.alwaysTopmost);
    XMLSerialize(archive, "DisplaySingleActionSummary", s.displaySingleActionSummary);
    XMLSerialize(archive, "UseLocale", s.useLocale);
    XMLSerialize(archive, "IdleThreshold", s.idleThreshold);
    XMLSerialize(archive, "UseActivityTracking", s.useActivityTracking);
    XMLSerialize(archive, "ActionRunningTray", s.actionRunningTray);
    XMLSerialize(archive, "InitialTabID", s.initialTabID);
    XMLSerialize(archive, "HideProgressTab", s.hideProgressTab);
    XMLSerialize(archive, "MainDialogMinWidth", s.mainDialogMinWidth);
    XMLSerialize(archive, "MainDialogMinHeight", s.mainDialogMinHeight);
    XMLSerialize(archive, "SelfServiceApp", s.selfServiceApp);
    XMLSerialize(archive, "PersistRunningMessage", s.persistRunningMessage);
    XMLSerialize(archive, "TopmostRunningMessage", s.topmostRunningMessage);
    XMLSerialize(archive, "VUPv2Mode", s.vupv2Mode);
    XMLSerialize(archive, "VUPv3Enable", s.vupv3Enable);
}

// Locations ordered by their paths, as the support file sets are.
struct FileLocationOrder {
    bool operator()(const FileLocation& a, const FileLocation& b) const { return a.Compare(b) < 0; }
};

// Files that go to the top level, and files with the name of the subfolder they belong in.
using SupportFileSet = std::set<FileLocation, FileLocationOrder>;
struct FileInFolderOrder {
    bool operator()(const std::pair<FileLocation, FileName>& a,
                    const std::pair<FileLocation, FileName>& b) const;
};
using SupportFileInFolderSet = std::set<std::pair<FileLocation, FileName>, FileInFolderOrder>;

class InitializationInfo {
public:
    static constexpr char xmlTag[] = "InitializationInfo";

    // The look-up names of the well-known support files.
    static constexpr char cBrandTranslation[] = "_brand.xlat";
    static constexpr char cBrandIcon[] = "_clientui.ico";
    static constexpr char cNoSelectionPage[] = "_noselection.html";
    static constexpr char cDashboard[] = "_currentDashboard.html";
    static constexpr char cTechnicianPage[] = "_currentTechnician.html";
    static constexpr char cBrandPrefix[] = "_brand";
    static constexpr char cTranslateExtension[] = ".xlat";

    // No support files, an empty base directory, the default settings.
    InitializationInfo() = default;
    // Copies `settings`, reads every support file (LoadSupportFiles) and sets the base directory:
    // `baseDirectory`'s child "." + `sessionName`, or when it is empty the session's default
    // folder under the temporary folder. A file that cannot be read makes the constructor throw
    // the file error.
    InitializationInfo(const SupportFileSet& files, const SupportFileInFolderSet& filesInFolders,
                       const FileLocation& baseDirectory, const UStringRef<UTF8>& sessionName,
                       const InitialUISettings& settings);

    // Appends the files, then the files in folders, each in the order of its set, behind the
    // support files already held. A file that would carry the message's document past
    // cMaxUIFrameLength is left out (and named in LeftOutSupportFiles); the next ones are still
    // tried. The file error of a file that cannot be read passes on.
    void LoadSupportFiles(const SupportFileSet& files,
                          const SupportFileInFolderSet& filesInFolders);

    // The well-known top-level files, found without regard to case; null when absent.
    const FileTransfer* BrandIcon() const;
    const FileTransfer* BrandTranslation() const;
    const FileTransfer* NoSelectionPage() const;
    const FileTransfer* Dashboard() const;
    const FileTransfer* TechnicianPage() const;
    // prefix + language + ".xlat", else prefix + fallbackLanguage + ".xlat" (each asked only
    // when its language is not empty), else null. The texts are used as given.
    const FileTransfer* GetLocalization(const UStringRef<UTF8>& prefix,
                                        const UStringRef<UTF8>& language,
                                        const UStringRef<UTF8>& fallbackLanguage) const;
    const FileTransfer* LocalizedBrandTranslation(const UStringRef<UTF8>& language,
                                                  const UStringRef<UTF8>& fallbackLanguage) const;
    const FileTransfer* GeneralLocalization(const UStringRef<UTF8>& language,
                                            const UStringRef<UTF8>& fallbackLanguage) const;

    const NullOr<CopiedUString<UTF8>>& InitialTabID() const { return settings.initialTabID; }
    // Takes the base directory and the settings of `other`; the support files stay.
    void CopyPersistentData(const InitializationInfo& other);

    // The names of the support files that the last loads left out, in the order they came.
    const std::vector<FileName>& LeftOutSupportFiles() const { return leftOut_; }

    std::vector<FileTransfer> supportFiles;
    FileLocation baseDirectory;
    InitialUISettings settings;

private:
    // The first top-level support file named `name` without regard to case.
    const FileTransfer* FindTopLevel(const UStringRef<UTF8>& name) const;
    // Appends `file` unless the document, `length` bytes long so far, would outgrow a frame
    // with it; `length` grows by what the file adds.
    void AddSupportFile(FileTransfer file, std::size_t& length);

    std::vector<FileName> leftOut_;
};

// Whether the UTF-8 texts of two names are equal without regard to case.
bool NamesEqualIgnoringCase(const FileName& a, const FileName& b);

template <class Archive, class Self>
requires UIFieldListOf<Self, InitializationInfo>
void XMLSerialize(Archive& archive, Self& m) {
    XMLSerialize(archive, "BaseDirectory", m.baseDirectory);
    XMLSerialize(archive, "SupportFiles", m.supportFiles);
    XMLSerialize(archive, "InitialUISettings", m.settings);
}
