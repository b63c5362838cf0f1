// A download job: its items, their sources and transfers, its marker files, its retry record,
// its debug file and its settings.
#include "agent/actions/downloads/JobThread.h"

#include "agent/actions/downloads/ClientDownloadPluginManager.h"
#include "agent/actions/downloads/DownloadFileFacts.h"
#include "agent/actions/downloads/JobRetryState.h"
#include "agent/actions/downloads/PeerTransferPace.h"
#include "agent/control/log/LogRotation.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/get/HttpGet.h"
#include "agent/net/http/tls/DownloadCaBundle.h"
#include "agent/net/http/tls/TlsClientSession.h"
#include "agent/net/peers/VornhiveDownloadConfiguration.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "files/operations/TemporaryFileLocation.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/io/errorfamily/DownloadErrors.h"
#include "foundation/io/errorfamily/HandleDownloadException.h"
#include "foundation/io/fileerrors/FileErrorMessage.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/FolderListing.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/text/timetext/TimeToText.h"
#include "foundation/threads/WakeSignal.h"

#include <optional>

namespace {

struct JobSettings {
    std::uint32_t maxRetries = 432;
    std::uint32_t retryIntervalMinutes = 1;
    std::uint32_t maxRetryIntervalMinutes = 480;
    std::uint32_t downloadLimitBytesPerSecond = 0;
    std::string throttleGroup;
    bool dynamicThrottleEnabled = false;
    std::uint32_t dynamicMaxBytesPerSecond = 0;
    std::uint32_t dynamicMinBytesPerSecond = 0;
    std::uint32_t dynamicPercentage = 0;
    TimeInterval inactivityTimeout{5ll * 60 * 1000000};
    bool downloadDirectRecovery = false;
    FileLocation dataLoc;
};

std::mutex m_settingLock;
std::mutex m_debugOutLock;

JobSettings& Settings() {
    static JobSettings settings;
    return settings;
}

// Whether a retryable failure of a transfer from a peer is the peer's own: not a busy answer
// (asked again later, uncounted, up to a limit), not a pause, not this computer's disk limits.
bool IsPeersFailure(const std::string& retryText) {
    return !retryText.empty() && retryText != "HttpRestartableServerBusy" &&
           retryText != "HttpHandlerPAUSE" && retryText != "HttpRestartableDiskLimitExceeded" &&
           retryText != "HttpRestartableDiskFreeExceeded";
}

template <class T>
T Read(T JobSettings::*member) {
    std::lock_guard<std::mutex> hold(m_settingLock);
    return Settings().*member;
}

template <class T>
void Write(T JobSettings::*member, T value) {
    std::lock_guard<std::mutex> hold(m_settingLock);
    Settings().*member = std::move(value);
}

// Writes `text` at the end of the file (created when missing), or replacing it.
void WriteText(const FileLocation& location, std::string_view text, bool append) {
    FileWritingPath path;
    if (append)
        path.OpenExistingOrNew(location);
    else
        path.OpenNewOrAsNew(location);
    FileWriter writer(path, append ? path.Length() : 0);
    writer << ConstData(text);
    path.Close();
}

} // namespace

JobThread::JobThread(std::uint64_t id, const DownloadList& list, const FileLocation& jobFolder,
                     const DownloadConfiguration& configuration,
                     std::list<std::uint64_t> precacheActionIds, bool retryEnabled, bool diskChecks,
                     std::uint64_t diskLimit, std::uint64_t minimumFree, bool passThrough,
                     const BaseDownloadPluginManager* pluginManager)
    : list_(list), configuration_(configuration), jobFolder_(jobFolder), id_(id),
      retryEnabled_(retryEnabled), diskChecks_(diskChecks), diskLimit_(diskLimit),
      minimumFree_(minimumFree), passThrough_(passThrough), handler_(std::move(precacheActionIds)),
      pluginManager_(pluginManager) {}

void JobThread::Cancel() {
    handler_.Cancel();
    state_.store(DownloadPluginBaseProcess::Cancel);
}

void JobThread::Pause() {
    handler_.Pause();
    state_.store(DownloadPluginBaseProcess::Pause);
}

void JobThread::Reset() {
    handler_.Reset();
}

std::uint64_t JobThread::GetCurrentFileProgress() const {
    return handler_.EndReceived() ? 0 : handler_.BytesReceived();
}

std::string JobThread::ActionName() const {
    return UTF8ToStd(jobFolder_.Name().NameURef());
}

void JobThread::Main() {
    // The service loop takes the job's end up at its next pass: the end, however it comes, ends
    // the loop's sleep at once.
    struct WakeTheLoop {
        ~WakeTheLoop() { MainLoopWake().Raise(); }
    } wake;
    try {
        // This run's CA bundle lives in a file of its own, gone when the run ends.
        const TemporaryFileLocation temporary;
        caTemporary_ = temporary.location;
        httpsSetUp_ = false;
        retryStateGone_ = false;
        RunItems();
        Reset();
        return;
    } catch (const HttpHandlerKilled&) {
        DebugOut("HttpHandlerKilled");
    } catch (const HttpHandlerCANCEL&) {
        DebugOut("Canceled on progress download (Action " + std::to_string(id_) +
                 "): HttpHandlerCANCEL");
    } catch (const DownloadPluginCanceled&) {
        DebugOut("ClientDownloadPluginCanceled");
    } catch (...) {
        Reset();
        // Anything but a file error leaves Main for the thread's unhandled-exception flag.
        const std::string text = UTF8ToStd(FileErrorMessage::GetErrorMessage());
        WriteFailureFile(jobFolder_, text);
    }
    EndCanceledOrStopped();
}

void JobThread::EndCanceledOrStopped() {
    if (handler_.Canceled() || state_.load() == DownloadPluginBaseProcess::Cancel) {
        Reset();
        try {
            if (EqualOrDescendant(GetDataLoc(), jobFolder_)) ForceDeleteRecursive(jobFolder_);
        } catch (...) {
        }
    }
    Reset();
}

const DownloadFolderEntries* JobThread::HeldJobFolder() {
    try {
        return &handler_.FolderEntries(jobFolder_);
    } catch (const FileIOError&) {
        return nullptr;
    }
}

bool JobThread::ItemInPlace(const DownloadFileInfo& item, FolderListing& jobFolder) {
    const std::string work = item.GetDownloadWorkName();
    // From the job folder the transfers hold open; one that cannot be held (gone meanwhile) is
    // looked up by its path.
    const DownloadFolderEntries* held = HeldJobFolder();
    UnixPlatform::UnixFileInfo file;
    if (held ? held->Look(work, file) == 0
             : DownloadFileFacts::ExistsAt(jobFolder_.Child(StdToUTF8Ref(work))))
        return true;
    return jobFolder.AnyMatch(StdToUTF8Ref(item.GetWildCardName()));
}

void JobThread::RunItems() {
    // Asked before every item, while the folder fills: read once, and kept current from the
    // changes made to it, by this job or anyone else.
    FolderListing jobFolder(jobFolder_);
    for (std::uint32_t i = 0; i < list_.GetCount(); ++i) {
        const DownloadFileInfo& item = list_.GetDownloadFileInfo(i);
        if (!item.required || item.alreadyPresent) continue;
        std::string retryText, finalText = "DownloadManager provided with no source configuration";
        std::string note;
        bool doNotCount = false;
        if (ItemInPlace(item, jobFolder))
            finalText.clear();
        else if (!FetchItem(item, retryText, finalText, note, doNotCount))
            retryText.clear(), finalText.clear();
        if (!retryText.empty() || !finalText.empty()) {
            const std::string name = ActionName();
            if (!retryText.empty()) {
                DebugOut("Retrying (action " + name + "): " + retryText);
                HandleRetryFailure(retryText, doNotCount, UTF8ToStd(item.url.UText()));
            } else {
                DebugOut("Failure (action " + name + "): " + (note.empty() ? finalText : note));
                WriteFailureFile(jobFolder_, finalText);
            }
            return;
        }
        if (list_.AnyRequired(i + 1)) continue;
        DeleteRetryState();
        try {
            WriteText(jobFolder_.Child(U8("0")), "A", false);
            success_ = true;
        } catch (...) {
            WriteFailureFile(jobFolder_, "Unable to write success file.");
        }
    }
}

// Fetches one item by a plug-in or from its sources; the texts tell of the last failures. Answers
// false when the item arrived (both texts then count as cleared).
bool JobThread::FetchItem(const DownloadFileInfo& item, std::string& retryText,
                          std::string& finalText, std::string& note, bool& doNotCount) {
    const std::string workName = item.GetDownloadWorkName();
    URL dynamicSource;
    if (pluginManager_ && pluginManager_->HasPluginFor(item.url) &&
        !configuration_.peerConfiguration &&
        configuration_.GetDynamicSource(dynamicSource, item.hashValue, item.hashAlgorithm)) {
        try {
            pluginManager_->Download(
                item, dynamicSource, jobFolder_, workName, state_, &JobThread::DebugOut,
                GetDownloadLimitBytesPerSecond(), GetThrottleGroup(), GetDynamicThrottleEnabled(),
                GetDynamicMaxBytesPerSecond(), GetDynamicMinBytesPerSecond(),
                GetDynamicPercentage(), diskChecks_, diskLimit_, minimumFree_, false);
            DeleteRetryState();
            return false;
        } catch (const DownloadPluginCanceled&) {
            throw;
        } catch (...) {
            retryText.clear();
            finalText.clear();
            HandleDownloadPluginException(retryText, finalText);
            return true;
        }
    }
    AuthenticationHandler proxied(StdToUTF8Ref(configuration_.proxyUser),
                                  StdToUTF8Ref(configuration_.proxyPassword),
                                  StdToUTF8Ref(configuration_.proxyDomain), U8(""), U8(""),
                                  StdToUTF8Ref(configuration_.proxyServer),
                                  configuration_.proxyPort, configuration_.encryptedProxyCredInUse,
                                  configuration_.requireTLS12, configuration_.ipFamilyPreferred);
    proxied.ClientCredentials() = configuration_.clientCredentials;
    AuthenticationHandler plain;
    plain.ClientCredentials() = configuration_.clientCredentials;
    const FileName work{StdToUTF8Ref(workName)};
    configuration_.ResetSourceList();
    for (;;) {
        URL source;
        bool fromPeer = false;
        if (!configuration_.GetNextSource(source, item.byOrdinal, workName, item.url,
                                          item.hashValue, item.hashAlgorithm, fromPeer, note))
            return true;
        try {
            if (fromPeer)
                handler_.Set(item, source, jobFolder_, work, 0, 0, U8(""), false, 0, 0, 0,
                             diskChecks_, diskLimit_, minimumFree_);
            else
                handler_.Set(item, source, jobFolder_, work, item.ordinal,
                             GetDownloadLimitBytesPerSecond(), StdToUTF8Ref(GetThrottleGroup()),
                             GetDynamicThrottleEnabled(), GetDynamicMaxBytesPerSecond(),
                             GetDynamicMinBytesPerSecond(), GetDynamicPercentage(), diskChecks_,
                             diskLimit_, minimumFree_);
            if (!handler_.NeedToReceive()) return false;
            handler_.SetContentLengthLogLoc(jobFolder_.Child(U8("pending")));
            const bool direct = configuration_.IsDownloadDirect(UTF8ToStd(item.url.UText()));
            lastDirect_ = direct;
            std::string line = "Download debug Http request for " + UTF8ToStd(source.UText());
            std::optional<DownloadTrust> trust;
            if (direct && !fromPeer) {
                line += " (direct download)";
                if (!httpsSetUp_) {
                    if (configuration_.untrustedSitesAllowed) {
                        DebugOut("Download from untrusted sites enabled");
                    } else {
                        caBundle_ = GetCaCertPath(caTemporary_);
                        DebugOut("caCert path: " + DownloadFileFacts::PathOf(caBundle_));
                    }
                    httpsSetUp_ = true;
                }
                // The bundle goes with this request: another job's never replaces it.
                trust = DownloadTrust{caBundle_, configuration_.untrustedSitesAllowed};
            }
            DebugOut(line);
            if (fromPeer) {
                // A peer is held to the floor rate over each response time-out, besides the
                // time-out itself between two reads.
                const TimeInterval timeout =
                    configuration_.peerConfiguration->PeerResponseTimeout();
                PeerPacedHandler paced(
                    handler_, timeout, cPeerFloorBytesPerSecond,
                    [&](std::uint64_t got, std::uint64_t floor) {
                        DebugOut("The peer " + UTF8ToStd(source.UText()) + " sent " +
                                 std::to_string(got) + " bytes in the last " +
                                 std::to_string(timeout.Microseconds() / 1000) +
                                 " ms, fewer than the " + std::to_string(floor) + " expected");
                    });
                HttpGet(paced, plain, timeout, false, nullptr);
            } else {
                HttpGet(handler_, proxied, GetInactivityTimeout(), direct,
                        trust ? &*trust : nullptr);
            }
            if (!handler_.EndReceived()) throw HttpRestartableBadContent();
            diskLimit_ = diskLimit_ - handler_.BytesReceived() + handler_.BytesFreed();
            DeleteRetryState();
            doNotCount = false;
            return false;
        } catch (...) {
            CopiedUString<UTF8> name, detail;
            HandleDownloadException(name, detail);
            if (!name.IsEmpty()) retryText = UTF8ToStd(name.Ref());
            if (!detail.IsEmpty()) finalText = UTF8ToStd(detail.Ref());
            if (fromPeer) PeerFailed(source, item.hashValue, retryText, finalText, doNotCount);
        }
    }
}

void JobThread::PeerFailed(const URL& source, std::string_view hash, std::string& retryText,
                           std::string& finalText, bool& doNotCount) {
    const VornhiveDownloadConfiguration* peers = configuration_.peerConfiguration;
    bool giveUp = IsPeersFailure(retryText);
    if (retryText == "HttpRestartableServerBusy") {
        // Asked again later, uncounted; but not for ever: a peer busy at every attempt for
        // longer than the waiting-remote time-out is given up, and the relay serves the file.
        doNotCount = true;
        if (peers == nullptr || !peers->PeerAnsweredBusy(source, hash)) return;
        giveUp = true;
    }
    if (peers != nullptr) peers->RemovePeerFromList(source, hash);
    if (giveUp) GiveUpPeer(source, retryText, finalText);
}

void JobThread::GiveUpPeer(const URL& source, std::string& retryText, std::string& finalText) {
    DebugOut("Giving up the peer " + UTF8ToStd(source.UText()) + ": " + retryText);
    finalText = std::move(retryText);
    retryText.clear();
}

void JobThread::HandleDownloadPluginException(std::string& retryText, std::string& finalText) {
    try {
        throw;
    } catch (const DownloadPluginCanceled&) {
        throw;
    } catch (const DownloadPluginRetryableFailure& failure) {
        retryText = UTF8ToStd(failure.uwhat());
    } catch (const DownloadPluginFailure& failure) {
        finalText = UTF8ToStd(failure.uwhat());
    } catch (const std::exception& error) {
        finalText = error.what();
    } catch (...) {
        retryText = "Unexpected plugin error";
    }
}

void JobThread::HandleRetryFailure(const std::string& text, bool doNotCount,
                                   std::string_view itemUrl) {
    if (!retryEnabled_) return;
    JobRetryState state(jobFolder_);
    state.ReadRetryData();
    const std::uint32_t maximum = GetMaxRetries();
    if (state.retryCount >= maximum) {
        if (GetDownloadDirectRecovery() && configuration_.IsDownloadDirect(itemUrl) &&
            configuration_.recoveryLimit < maximum && state.countBeforeRecovery < maximum) {
            state.countBeforeRecovery = state.retryCount;
            state.retryCount = 0;
        } else {
            DebugOut("Failing (action " + ActionName() + ") after " +
                     std::to_string(state.retryCount) + " retries.");
            WriteFailureFile(jobFolder_, text);
            return;
        }
    }
    WriteLastFailureFile(jobFolder_, text);
    if (!doNotCount) ++state.retryCount;
    state.lastFailureMinute = JobRetryState::NowMinutes();
    state.WriteRetryData();
    retryStateGone_ = false;
}

void JobThread::DeleteRetryState() {
    if (retryStateGone_) return;
    // After every item: from the job folder the transfers hold open. A folder that cannot be held
    // (gone meanwhile) is left to the walked removal, which answers for it as it always has.
    JobRetryState record(jobFolder_);
    const DownloadFolderEntries* held = HeldJobFolder();
    if (held)
        record.DeleteRetryState(*held);
    else
        record.DeleteRetryState();
    retryStateGone_ = true;
}

FileLocation JobThread::GetCaCertPath(const FileLocation& temporary) const {
    DownloadCaSettings settings;
    settings.untrustedSitesAllowed = configuration_.untrustedSitesAllowed;
    settings.caCertDirectory = configuration_.caCertDirectory;
    settings.ignoreDefaultCaCerts = configuration_.ignoreDefaultCaCerts;
    settings.caCertPath = configuration_.caCertPath;
    return ::GetCaCertPath(temporary, settings, &JobThread::DebugOut);
}

FileLocation JobThread::GetDefaultCaCertPath() {
    return ::GetDefaultCaCertPath();
}

FileLocation JobThread::GetAppCaCertPath() {
    return ::GetAppCaCertPath();
}

void JobThread::DebugOut(std::string_view line) {
    std::lock_guard<std::mutex> hold(m_debugOutLock);
    try {
        const FileLocation location = GetDebugOutLocation();
        if (location.IsEmpty()) return;
        const auto time = TimeToText(Instant::Now(), TimeZone::Local());
        std::string text(reinterpret_cast<const char*>(time.Bytes().Start()), time.Bytes().Size());
        text += " -- ";
        text += line;
        text += '\n';
        // A path a setting names, maybe in a folder other users can write: appended to as every
        // configured log is, never through another user's link or into a file of other names.
        WriteWithLogRotation(location, 0, text);
    } catch (...) {
    }
}

FileLocation JobThread::GetDebugOutLocation() {
    FileLocation location;
    GetSettingValueFileLocation(U8("_ZELClient_JobThread_DebugOutPath"), location, FileLocation());
    return location;
}

void JobThread::SetMaxRetries(std::uint32_t value) {
    Write(&JobSettings::maxRetries, value);
}
std::uint32_t JobThread::GetMaxRetries() {
    return Read(&JobSettings::maxRetries);
}
void JobThread::SetRetryIntervalMinutes(std::uint32_t value) {
    Write(&JobSettings::retryIntervalMinutes, value);
}
std::uint32_t JobThread::GetRetryIntervalMinutes() {
    return Read(&JobSettings::retryIntervalMinutes);
}
void JobThread::SetMaxRetryIntervalMinutes(std::uint32_t value) {
    Write(&JobSettings::maxRetryIntervalMinutes, value);
}
std::uint32_t JobThread::GetMaxRetryIntervalMinutes() {
    return Read(&JobSettings::maxRetryIntervalMinutes);
}
void JobThread::SetDownloadLimitBytesPerSecond(std::uint32_t value) {
    Write(&JobSettings::downloadLimitBytesPerSecond, value);
}
std::uint32_t JobThread::GetDownloadLimitBytesPerSecond() {
    return Read(&JobSettings::downloadLimitBytesPerSecond);
}
void JobThread::SetThrottleGroup(std::string_view group) {
    Write(&JobSettings::throttleGroup, std::string(group));
}
std::string JobThread::GetThrottleGroup() {
    return Read(&JobSettings::throttleGroup);
}
void JobThread::SetDynamicThrottleSettings(bool enabled, std::uint32_t maximum,
                                           std::uint32_t minimum, std::uint32_t percentage) {
    std::lock_guard<std::mutex> hold(m_settingLock);
    Settings().dynamicThrottleEnabled = enabled;
    Settings().dynamicMaxBytesPerSecond = maximum;
    Settings().dynamicMinBytesPerSecond = minimum;
    Settings().dynamicPercentage = percentage;
}
bool JobThread::GetDynamicThrottleEnabled() {
    return Read(&JobSettings::dynamicThrottleEnabled);
}
std::uint32_t JobThread::GetDynamicMaxBytesPerSecond() {
    return Read(&JobSettings::dynamicMaxBytesPerSecond);
}
std::uint32_t JobThread::GetDynamicMinBytesPerSecond() {
    return Read(&JobSettings::dynamicMinBytesPerSecond);
}
std::uint32_t JobThread::GetDynamicPercentage() {
    return Read(&JobSettings::dynamicPercentage);
}
void JobThread::SetDownloadInactivityTimeout(std::uint32_t seconds) {
    Write(&JobSettings::inactivityTimeout, TimeInterval(static_cast<long long>(seconds) * 1000000));
}
TimeInterval JobThread::GetInactivityTimeout() {
    return Read(&JobSettings::inactivityTimeout);
}
void JobThread::SetDownloadDirectRecovery(bool value) {
    Write(&JobSettings::downloadDirectRecovery, value);
}
bool JobThread::GetDownloadDirectRecovery() {
    return Read(&JobSettings::downloadDirectRecovery);
}
void JobThread::SetDataLoc(const FileLocation& location) {
    Write(&JobSettings::dataLoc, location);
}
FileLocation JobThread::GetDataLoc() {
    std::lock_guard<std::mutex> hold(m_settingLock);
    if (Settings().dataLoc.IsEmpty()) Settings().dataLoc = StoragePath::GetDataLocation();
    return Settings().dataLoc;
}

void WriteFailureFile(const FileLocation& jobFolder, std::string_view text) {
    try {
        WriteText(jobFolder.Child(U8("failed")), text, true);
    } catch (...) {
    }
}

void WriteLastFailureFile(const FileLocation& jobFolder, std::string_view text) {
    try {
        WriteText(jobFolder.Child(U8("lastFailure")), text, false);
    } catch (...) {
    }
}
