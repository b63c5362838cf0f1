// ArchiveManager: drives the archive cycle. The service loop gives it one turn per pass (DoWork):
// it recovers from a cycle that a restart interrupted, follows a submitted container until the
// upload worker has taken it out of the upload buffer and then merges "Next" into "Last", and
// when this computer's moment in the current archive interval has come it builds a new archive
// and files the container in the upload buffer under its digest. The "archive now" command
// (ArchiveNow) builds and submits at once in manual mode. Main thread only.
//
// The upload buffer is shared with the upload worker only through its files: a container is
// filed as <buffer>/<weakest allowed signature algorithm>/<digest>, and bears the name
// "_<digest>" (which the worker leaves alone) while it is moved in.
#pragma once

#include "agent/reports/archive/ArchiveFolders.h"
#include "agent/reports/archive/ArchiveMerge.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class HashAlgorithms;
class SkipForChildUI;
class UploadManager;

// What the archive manager asks of the rest of the agent: the wall clock, the debug log, the
// allowed signature algorithms, the control manager and the archive build. The agent plugs in its
// own; tests replace them.
class ArchiveManagerServices {
public:
    virtual ~ArchiveManagerServices() = default;
    virtual Instant Now() = 0;
    virtual void DebugMessage(std::string_view text) = 0;
    // The allowed signature algorithms, strongest first.
    virtual HashAlgorithms SignatureAlgorithms() = 0;
    // A console user interface asked the main loop to hurry.
    virtual bool AccelerateForUI() = 0;
    // Builds index and container in "Next"; throws ArchiveManagerBuildArchiveError (after
    // emptying both folders) when the build fails.
    virtual void BuildArchive(const ArchiveFolders& folders, std::uint64_t computerId,
                              const HashAlgorithms& algorithms) = 0;
};

// No archive manager services are installed.
class MissingArchiveManagerServices : public DebuggableException {};

// Replaces the services (null: none). The caller keeps them alive while installed; the manager
// raises MissingArchiveManagerServices while none are.
void InstallArchiveManagerServices(ArchiveManagerServices* services);
bool ArchiveManagerServicesInstalled();

class ArchiveManager {
public:
    // The settings the manager reads and writes (client settings store).
    static constexpr std::string_view cOperatingModeSetting =
        "_ZELClient_ArchiveManager_OperatingMode";
    static constexpr std::string_view cIntervalSecondsSetting =
        "_ZELClient_ArchiveManager_IntervalSeconds";
    static constexpr std::string_view cLastIntervalNumberSetting =
        "__ZELClient_ArchiveManager_LastIntervalNumber";
    static constexpr std::string_view cLastArchiveSetting = "_ZELClient_ArchiveManager_LastArchive";
    static constexpr std::string_view cBufferDirectorySetting =
        "_ZELClient_UploadManager_BufferDirectory";
    // The least time between two archive checks.
    static constexpr std::int64_t cCheckArchivePeriod = 60000000;

    // The process's archive manager, made on the first call.
    static ArchiveManager& The();
    // Makes the archive folders under the global data folder, stores the upload buffer folder
    // for the upload worker and takes the state from the folders; a cycle that was interrupted
    // mid-build or mid-submission is dropped ("Next" emptied). Any failure leaves the state Idle.
    ArchiveManager();
    ~ArchiveManager();
    ArchiveManager(const ArchiveManager&) = delete;
    ArchiveManager& operator=(const ArchiveManager&) = delete;

    // The service loop's turn, once per pass: `uploadManager` is the upload worker (null when
    // there is none), `uploadPaused` its paused flag and `busy` the loop's busy flag, which is
    // set while an archive is built. Never fails.
    void DoWork(std::uint64_t computerId, UploadManager* uploadManager, bool uploadPaused,
                bool& busy);
    // The "archive now" command: builds and submits at once in manual mode (operating mode 2).
    // Empty on success, else the reason.
    std::string ArchiveNow(std::uint64_t computerId);

    // The schedule: whether this computer's moment in a new archive interval has come; when it
    // has, the interval's number is stored.
    bool ArchiveTimeHasArrived(std::uint64_t computerId);
    // The schedule's computation with the current time: `newIntervalNumber` receives the number
    // of the interval whose moment (computer id modulo the interval, in seconds) has last passed;
    // true when it differs from `lastIntervalNumber`. Never true for a computer id or an
    // interval of 0.
    bool ArchiveTimeHasArrivedImplementation(std::uint64_t computerId,
                                             std::uint32_t intervalSeconds,
                                             std::uint32_t lastIntervalNumber,
                                             std::uint32_t& newIntervalNumber);

    // Files "Next"/"Archive.dat" in the upload buffer under the weakest algorithm of the list,
    // and records it as the last post; the state becomes Queued.
    void SubmitArchive(const HashAlgorithms& algorithms);
    // The state the archive folders and the upload buffer show.
    ArchiveState GetCurrentStateFromFileSystem();
    // The upload buffer holds the last post in the algorithm's folder.
    bool UploadManagerHasLastArch(std::string_view algorithmName);

    // The name of the last container filed in the upload buffer, as stored.
    const std::string& LastPost() const { return lastPost; }
    // Stores the name in memory and in the settings.
    void SetLastPost(const std::string& name);
    // The last post, or empty when it could name anything outside its folder ("..", "/", "\").
    std::string GetLastPost() const;
    const FileLocation& BufferDirectory() const { return bufferDirectory; }
    const ArchiveFolders& Folders() const { return folders; }

    // Forgets the process's manager, so that the next The() makes a fresh one (tests).
    static void ResetForTest();

private:
    // The algorithm folder of the buffer that containers go to under `algorithms`.
    std::string AlgorithmFolderName(const HashAlgorithms& algorithms) const;
    void ClearNext();
    void BuildAndSubmit(std::uint64_t computerId, const HashAlgorithms& algorithms);
    // Steps of DoWork that may fail; false: the turn ends here.
    bool ResumeFromState(const HashAlgorithms& algorithms);
    bool DropQueuedContainer(const HashAlgorithms& algorithms, UploadManager* uploadManager);

    ArchiveFolders folders;
    FileLocation bufferDirectory;
    std::string lastPost;
    Instant lastArchiveCheck = Instant(0);
    std::unique_ptr<SkipForChildUI> skipForChildUI;
};
