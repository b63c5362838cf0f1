// EMsg: the agent's debug log, an optional size-limited file with one time-stamped line per
// message, written when the configured detail level is at least the message's level. Level 0
// (the default), an empty path or a size limit of 0 write nothing. Main thread only; a failed
// write loses its line and reports nothing.
#pragma once

#include "agent/control/options/OptionValues.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class EMsg {
public:
    // Reads the detail level (numeric option 6) and, when it is not 0, the size limit (7) and the
    // file (file-location option 1).
    static void SetLogDetail(OptionValues& values);
    static std::uint32_t GetLogDetail();
    // The file's path while the log is on, else empty.
    static std::string GetLogFilePath();
    static bool GetUDPMessagesEnabled() { return GetLogDetail() > 9; }
    static bool GetRelaySelectMessageEnabled() { return GetLogDetail() > 3; }
    static bool Enabled(std::uint32_t level);
};

namespace EMsgLog {

// One line of the parts, a blank between each two; each part is escaped into the line itself.
void Log(std::initializer_list<std::string_view> parts, std::uint32_t level);
void Log(std::string_view text, std::uint32_t level);
void Log(std::string_view s1, std::string_view s2, std::uint32_t level);
void Log(std::string_view s1, std::string_view s2, std::string_view s3, std::uint32_t level);

} // namespace EMsgLog

void GenericMessage(std::string_view s1, std::string_view s2, std::uint32_t level);

void Starting();
void LowerThanMinimumOSLevel(std::string_view os);
void DoesntHaveRequiredPermissions();
void SetStateRunning();
void StorageCreationError();
void MessageLoadSiteFailed(std::string_view site, std::string_view url);
void FailedToLoadSite(std::string_view site, std::string_view url);
void GatheringFromSite(std::string_view site);
void GatherSiteFile(std::string_view text, std::string_view prefix, std::string_view fileName);
void MastheadNotRelevant(std::string_view site, std::string_view url);
void FailedToLoadActionSite();
void Pausing();
void Resuming();
void UnexpectedEvaluationException();
void RelaySelect(std::string_view text);
void RelaySelect(std::string_view text, std::string_view argument);
void RelayAuthentication(std::string_view text);
void MastheadLoadFailure();
void MastheadIncompatible();
void MastheadBadAssert();
void MastheadInvalidSignature();
void MastheadInvalidSignature(std::string_view text);
void MastheadNotRelevant();
void DiskFullError();
void FilePermissionError();
void FormatError();
void FileIOError();
void UnexpectedError();
void DebugMessage(std::string_view text);
// `text` is in the local 8-bit character set; text that does not convert writes nothing.
void DebugL8Message(std::string_view text);
void DebugMessage(std::string_view text, std::string_view argument);
void DebugMessage(std::string_view text, const FileLocation& location);
void PostReportError(std::string_view text);
void MissingRegistrationUrl();
void ActionError(std::string_view text);
void ReplaceMastheadFailed();
void RegistrationFailed();
void SiteSynchronization(std::string_view a, std::string_view b);
void DownloadSuccess(std::string_view a, std::string_view b);
void DownloadError(std::string_view a, std::string_view b);
void Unregistered();
void NewCommandArrived(std::uint32_t command, std::uint32_t a1, std::uint32_t a2, bool used);
void NewCommandUsed(std::uint32_t command, std::uint32_t a1, std::uint32_t a2);
void ActionDebugMessage(std::uint64_t id, std::string_view message);
// `many` is the multi-part version's text, empty when there is none.
void NewActionSiteVersion(std::uint32_t version, std::string_view many);
void VerboseMessage(std::string_view text);
void EvaluationFinishedSite(std::string_view site);
void EvaluationSuspend(std::string_view site, std::string_view file, std::uint64_t offset,
                       bool actionSite);
void EvaluationResumeSkipSite(std::string_view site);
void EvaluationResumeSkipFile(std::string_view file);
void EvaluationResumeNoSite();
void EvaluationResumeNoFile();
void EvaluationResumeAtSite(std::string_view site);
void EvaluationResumeAtFile(std::string_view file);
void EvaluationResumeSiteNotMarked(std::string_view site);
void EvaluationUnSideLinedFile(const FileLocation& location);
void EvaluationSideLinedFile(const FileLocation& location);
void EvaluationSuspendSkipping(std::uint32_t until, std::uint64_t now);
void EvaluationResumeAtOffset(std::uint64_t offset);
void EvaluationFileTime(std::string_view a, std::string_view b);
void ResetResumeState();
void ConnectionEvent();
void DownloadDebug(std::string_view message, std::uint64_t id);
void ActionDownloadSafeLog(std::string_view message, std::uint64_t id);
