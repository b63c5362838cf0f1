// The archive manager: its schedule (each computer's own moment in every archive interval), the
// states of the archive cycle as the folders and the upload buffer show them, the submission of a
// finished container to the upload buffer and the "archive now" command.
#include "agent/reports/archive/ArchiveManager.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/main/loop/SkipForChildUI.h"
#include "agent/main/upload/UploadManager.h"
#include "agent/reports/archive/ArchiveContainerBuild.h"
#include "agent/settings/NamedSettingStores.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/HashSet.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/textops/TextComparison.h"

#include <exception>

namespace {

ArchiveManagerServices* installedArchiveServices = nullptr;

ArchiveManagerServices& ArchiveServices() {
    if (installedArchiveServices == nullptr) throw MissingArchiveManagerServices();
    return *installedArchiveServices;
}

UStringRef<UTF8> SettingName(std::string_view name) {
    return StdToUTF8Ref(name);
}

std::uint32_t OperatingMode() {
    return ZELClientSettingStore().GetUInt32WithDefault(
        SettingName(ArchiveManager::cOperatingModeSetting), 0);
}

// The text of the failure being handled.
std::string ArchiveFailureText() {
    try {
        throw;
    } catch (const DebuggableException& error) {
        return UTF8ToStd(error.uwhat());
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace

void InstallArchiveManagerServices(ArchiveManagerServices* services) {
    installedArchiveServices = services;
}

bool ArchiveManagerServicesInstalled() {
    return installedArchiveServices != nullptr;
}

namespace {

// The process's manager, made on first use and destroyed at exit. Its throttle is made with it,
// so the process-wide list of throttles, which the throttle leaves when destroyed, is made before
// the holder and outlives it.
std::unique_ptr<ArchiveManager>& ArchiveManagerHolder() {
    static std::unique_ptr<ArchiveManager> holder = std::make_unique<ArchiveManager>();
    return holder;
}

} // namespace

ArchiveManager& ArchiveManager::The() {
    std::unique_ptr<ArchiveManager>& holder = ArchiveManagerHolder();
    if (!holder) holder = std::make_unique<ArchiveManager>();
    return *holder;
}

void ArchiveManager::ResetForTest() {
    ArchiveManagerHolder().reset();
}

ArchiveManager::ArchiveManager()
    : skipForChildUI(std::make_unique<SkipForChildUI>("archive", 5, 5)) {
    try {
        const FileLocation& global = StoragePath::GetGlobalLocation();
        folders = CreateArchiveFileLocations(global);
        bufferDirectory = global.Child(U8("Upload"));
        ZELClientSettingStore().SetFileLocation(SettingName(cBufferDirectorySetting),
                                                bufferDirectory);
        lastPost = UTF8ToStd(
            ZELClientSettingStore().GetStringWithDefault(SettingName(cLastArchiveSetting), U8("")));
        archiveState = GetCurrentStateFromFileSystem();
        if (archiveState == BuildingIndex || archiveState == BuildingArchive ||
            archiveState == Submitting) {
            ClearNext();
        }
    } catch (const std::exception&) {
        archiveState = Idle;
    }
}

ArchiveManager::~ArchiveManager() = default;

std::string ArchiveManager::AlgorithmFolderName(const HashAlgorithms& algorithms) const {
    return UTF8ToStd(AllowableHashAlgorithms::WeakestHashAlgorithmFromList(algorithms).Ref());
}

void ArchiveManager::ClearNext() {
    folders.CleanNextArchive();
    archiveState = Idle;
}

ArchiveState ArchiveManager::GetCurrentStateFromFileSystem() {
    const bool indexTmp = HoldsEntry(folders.nextIndexTmp, false);
    const bool index = HoldsEntry(folders.nextIndex, false);
    const bool container = HoldsEntry(folders.nextArchive, false);
    if (indexTmp) return container ? BuildingArchive : BuildingIndex;
    if (!index) return Idle;
    if (container) return Submitting;
    const HashAlgorithms algorithms = ArchiveServices().SignatureAlgorithms();
    if (algorithms.empty()) return Dequeued;
    return UploadManagerHasLastArch(AlgorithmFolderName(algorithms)) ? Queued : Dequeued;
}

bool ArchiveManager::UploadManagerHasLastArch(std::string_view algorithmName) {
    const std::string name = GetLastPost();
    if (algorithmName.empty() || name.empty()) return false;
    return HoldsEntry(bufferDirectory.Child(StdToUTF8Ref(algorithmName)).Child(StdToUTF8Ref(name)),
                      false);
}

void ArchiveManager::SetLastPost(const std::string& name) {
    lastPost = name;
    ZELClientSettingStore().SetString(SettingName(cLastArchiveSetting), StdToUTF8Ref(name));
}

std::string ArchiveManager::GetLastPost() const {
    if (lastPost.find("..") != std::string::npos ||
        lastPost.find_first_of("/\\") != std::string::npos) {
        return {};
    }
    return lastPost;
}

bool ArchiveManager::ArchiveTimeHasArrivedImplementation(std::uint64_t computerId,
                                                         std::uint32_t intervalSeconds,
                                                         std::uint32_t lastIntervalNumber,
                                                         std::uint32_t& newIntervalNumber) {
    newIntervalNumber = lastIntervalNumber;
    if (computerId == 0 || intervalSeconds == 0) return false;
    constexpr std::int64_t microsecondsPerSecond = 1000000;
    const std::uint64_t offset = computerId % intervalSeconds;
    const std::int64_t now = ArchiveServices().Now().Microseconds();
    const std::int64_t toMoment =
        static_cast<std::int64_t>(intervalSeconds - offset) * microsecondsPerSecond;
    const std::int64_t interval = std::int64_t{intervalSeconds} * microsecondsPerSecond;
    newIntervalNumber = static_cast<std::uint32_t>((now + toMoment) / interval);
    return newIntervalNumber != lastIntervalNumber;
}

bool ArchiveManager::ArchiveTimeHasArrived(std::uint64_t computerId) {
    auto& store = ZELClientSettingStore();
    const std::uint32_t interval =
        store.GetUInt32WithDefault(SettingName(cIntervalSecondsSetting), 86400);
    const std::uint32_t last =
        store.GetUInt32WithDefault(SettingName(cLastIntervalNumberSetting), 0);
    std::uint32_t current = 0;
    if (!ArchiveTimeHasArrivedImplementation(computerId, interval, last, current)) return false;
    store.SetUInt32(SettingName(cLastIntervalNumberSetting), current);
    return true;
}

void ArchiveManager::SubmitArchive(const HashAlgorithms& algorithms) {
    auto& services = ArchiveServices();
    services.DebugMessage("ArchiveManager: SubmitArchive: submit file.");
    archiveState = Submitting;
    if (algorithms.empty()) {
        services.DebugMessage("ArchiveManager: SubmitArchive: no valid hash algorithm.");
        throw ExceptionPL(U8("Not sending archive; No valid hash algorithm"));
    }
    const std::string algorithm = AlgorithmFolderName(algorithms);
    const std::int32_t nid = LookupHashAlgorithmNID(StdToUTF8Ref(algorithm));
    const std::string digest = HashFile(folders.nextArchive, GetEVP_MD(nid), 0).AsHexString();
    const FileLocation folder = bufferDirectory.Child(StdToUTF8Ref(algorithm));
    // The folder holds copies of files collected with the agent's rights.
    UnixPlatform::CreateDirectoryTree(bufferDirectory);
    ForcePrivateDirectory(folder);
    const FileLocation moving = folder.Child(StdToUTF8Ref("_" + digest));
    ForceMoveFileWithRetry(folders.nextArchive, moving, ClientFileRetryLog::The());
    SetLastPost(digest);
    ForceMoveFileWithRetry(moving, folder.Child(StdToUTF8Ref(digest)), ClientFileRetryLog::The());
    archiveState = Queued;
}

bool ArchiveManager::ResumeFromState(const HashAlgorithms& algorithms) {
    switch (archiveState) {
    case BuildingIndex:
    case BuildingArchive:
    case Submitting:
        ClearNext();
        return true;
    case Queued:
        if (UploadManagerHasLastArch(AlgorithmFolderName(algorithms))) return true;
        archiveState = Dequeued;
        Resolve(folders);
        return false;
    case Dequeued:
        Resolve(folders);
        return false;
    case Idle:
        return true;
    }
    return true;
}

bool ArchiveManager::DropQueuedContainer(const HashAlgorithms& algorithms,
                                         UploadManager* uploadManager) {
    const std::string name = GetLastPost();
    const std::string progress = uploadManager ? uploadManager->GetUploadProgress() : "";
    if (!name.empty() && EqualIgnoringCase(StdToUTF8Ref(name), StdToUTF8Ref(progress))) {
        return false;
    }
    if (!name.empty()) {
        ForceNonexistenceWithRetry(
            bufferDirectory.Child(StdToUTF8Ref(AlgorithmFolderName(algorithms)))
                .Child(StdToUTF8Ref(name)),
            ClientFileRetryLog::The());
    }
    archiveState = Idle;
    return true;
}

void ArchiveManager::BuildAndSubmit(std::uint64_t computerId, const HashAlgorithms& algorithms) {
    ArchiveServices().BuildArchive(folders, computerId, algorithms);
    SubmitArchive(algorithms);
}

void ArchiveManager::DoWork(std::uint64_t computerId, UploadManager* uploadManager,
                            bool uploadPaused, bool& busy) {
    if (computerId == 0) return;
    auto& services = ArchiveServices();
    const Instant now = services.Now();
    if (now > lastArchiveCheck && now < lastArchiveCheck + TimeInterval(cCheckArchivePeriod)) {
        return;
    }
    lastArchiveCheck = now;
    const HashAlgorithms algorithms = services.SignatureAlgorithms();
    if (algorithms.empty()) {
        services.DebugMessage("ArchiveManager: DoWork: No valid hash algorithms");
        return;
    }
    try {
        if (!ResumeFromState(algorithms)) return;
        if (uploadPaused || OperatingMode() != 1) return;
        if (!ArchiveTimeHasArrived(computerId)) return;
        if (archiveState == Queued && !DropQueuedContainer(algorithms, uploadManager)) return;
        if (services.AccelerateForUI()) {
            if (skipForChildUI->Skip()) return;
        } else {
            skipForChildUI->Reset();
        }
        const BusySetter busySetter(busy);
        BuildAndSubmit(computerId, algorithms);
    } catch (...) {
        try {
            ClearNext();
        } catch (...) {
            archiveState = Idle;
        }
        services.DebugMessage("ArchiveManager: DoWork: error, clearing archive");
    }
}

std::string ArchiveManager::ArchiveNow(std::uint64_t computerId) {
    if (computerId == 0) return "No valid computer id";
    const HashAlgorithms algorithms = ArchiveServices().SignatureAlgorithms();
    if (algorithms.empty()) {
        return "Unable to archive now because there are no valid hash algorithms.";
    }
    if (OperatingMode() != 2) {
        return "Unable to archive now because ArchiveManager not in Manual Operating Mode";
    }
    if (UploadManagerHasLastArch(AlgorithmFolderName(algorithms))) {
        return "Unable to archive now because last archive is still in the UploadManager queue.";
    }
    archiveState = Idle;
    const auto fail = [this](std::string_view step) {
        std::string text = "Unable to archive now; failure while " + std::string(step) +
                           " archive: " + ArchiveFailureText();
        try {
            ClearNext();
        } catch (...) {
            archiveState = Idle;
        }
        return text;
    };
    try {
        // Stores the current interval's number; whether it had come does not matter here.
        ArchiveTimeHasArrived(computerId);
        ArchiveServices().BuildArchive(folders, computerId, algorithms);
    } catch (...) {
        return fail("building");
    }
    try {
        SubmitArchive(algorithms);
    } catch (...) {
        return fail("submitting");
    }
    return {};
}
