// The options manager's persisted state: the values of the global option store that survive a
// restart (computer id, registration count, report sequence numbers, clock shift, versions, the
// running action's state), the agent's well-known locations, the full-report marker, the action
// masthead copy, the sets of sites that stay available under an action lock and the lock state.
#include "agent/control/options/OptionsManager.h"

#include "agent/control/options/ActionLockTexts.h"
#include "agent/control/options/OptionIds.h"
#include "agent/control/options/OptionTexts.h"

#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/text/timetext/TimeToText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using OptionTexts::Ref;
using OptionTexts::SystemPath;
using OptionTexts::Text;

namespace {

constexpr std::int64_t cMicrosecondsPerSecond = 1000000;
constexpr StringOptionId cActionLockOption = 25;
constexpr std::size_t cLongestActionLockValue = 63;
constexpr Instant cLockedIndefinitely = Instant(0);
constexpr Instant cUnlocked = Instant(1);

bool SameWithoutCase(std::string_view a, const UStringRef<UTF8>& word) {
    const std::string_view b = LockWord(word);
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

Instant SecondsSince1970(std::uint64_t seconds) {
    return Instant(static_cast<std::int64_t>(seconds) * cMicrosecondsPerSecond);
}

std::uint64_t WholeSeconds(const Instant& at) {
    return static_cast<std::uint64_t>(at.Microseconds() / cMicrosecondsPerSecond);
}

// The decimal number at the start of `text`, 0 when it has none.
std::int64_t LeadingSeconds(const std::string& text) {
    long long seconds = 0;
    return std::sscanf(text.c_str(), "%lld", &seconds) == 1 ? seconds : 0;
}

} // namespace

std::uint64_t OptionsManager::ComputerId() {
    if (lastComputerId == 0) lastComputerId = global.GetUInt64("ComputerId").value_or(0);
    return lastComputerId;
}

void OptionsManager::SetComputerId(std::uint64_t id) {
    if (!global.SetUInt64("ComputerId", id)) {
        values.LogEntry("Error writing computer id to GlobalOptions.");
        throw GlobalOptionStoreError();
    }
    lastComputerId = id;
    values.DebugMessage("Computer ID", std::to_string(id));
}

std::uint32_t OptionsManager::GetRegistrationCount() {
    return global.GetUInt32("RegCount").value_or(0);
}

void OptionsManager::SetRegistrationCount(std::uint32_t count) {
    if (!global.SetUInt32("RegCount", count)) {
        values.LogEntry("Error writing RegCount to GlobalOptions.");
        throw GlobalOptionStoreError();
    }
    try {
        global.Flush("RegCount");
        return;
    } catch (...) {
        values.LogEntry("Unable to flush RegCount to GlobalOptions");
    }
    const std::uint32_t readBack = GetRegistrationCount();
    if (values.GetOptionValueBoolean(OptionIds::cRegisterStopOnFlushError)) {
        values.LogEntry("_ZELClient_Register_StopOnFlushError option set stop registration");
        throw GlobalOptionStoreError();
    }
    if (readBack != count) {
        values.LogEntry("Error is confirmed.  Reading RegCount value from registry indicates value "
                        "was not updated.");
        throw GlobalOptionStoreError();
    }
    values.LogEntry("Reading RegCount value from registry indicates value was updated properly.");
}

namespace {

// Stores and flushes a report sequence number; failures only reach the debug log.
void StoreSequenceNumber(GlobalOptionValues& global, OptionValues& values, const std::string& name,
                         std::uint32_t number) {
    if (!global.SetUInt32(name, number)) {
        values.DebugMessage(name + " set failed.", "");
        return;
    }
    try {
        global.Flush(name);
    } catch (...) {
        values.DebugMessage(name + " flush failed.", "");
    }
}

} // namespace

std::uint32_t OptionsManager::GetReportSequenceNumber() {
    return global.GetUInt32("ReportSequenceNumber").value_or(1);
}
void OptionsManager::SetReportSequenceNumber(std::uint32_t number) {
    StoreSequenceNumber(global, values, "ReportSequenceNumber", number);
}
std::uint32_t OptionsManager::GetLastFullReportSequenceNumber() {
    return global.GetUInt32("LastFullReportSequenceNumber").value_or(1);
}
void OptionsManager::SetLastFullReportSequenceNumber(std::uint32_t number) {
    StoreSequenceNumber(global, values, "LastFullReportSequenceNumber", number);
}

TimeInterval OptionsManager::GetLastKnownClockShift() {
    TimeInterval shift(global.GetInt64("LastKnownClockShift").value_or(0));
    return shift *= cMicrosecondsPerSecond;
}

void OptionsManager::SetLastKnownClockShift(TimeInterval shift) {
    global.SetInt64("LastKnownClockShift", shift.Microseconds() / cMicrosecondsPerSecond);
}

bool OptionsManager::GetLastRelaySelectTime(Instant& out) {
    if (lastRelaySelectTime == 0) {
        const auto stored = global.GetUInt64("LastRelaySelectTime");
        if (!stored) return false;
        lastRelaySelectTime = *stored;
    }
    out = SecondsSince1970(lastRelaySelectTime);
    return true;
}

void OptionsManager::SetLastRelaySelectTime(const Instant& at) {
    lastRelaySelectTime = WholeSeconds(at);
    global.SetUInt64("LastRelaySelectTime", lastRelaySelectTime);
}

std::uint16_t OptionsManager::ListenPort() {
    if (listenPort == cDefaultListenPort) {
        const std::uint32_t stored = global.GetUInt32("ListenPort").value_or(cDefaultListenPort);
        if (stored < 65535) listenPort = static_cast<std::uint16_t>(stored);
    }
    return listenPort;
}

void OptionsManager::SetListenPort(std::uint16_t port, std::string_view netInfo) {
    listenPort = port;
    wakeOnLanNetInfo = std::string(netInfo);
    global.SetUInt32("ListenPort", port);
}

bool OptionsManager::GatherManualOnly() {
    return global.GetUInt32("GatherManualOnly").value_or(cDefaultGatherManualOnly) != 0;
}
void OptionsManager::SetGatherManualOnly(bool manualOnly) {
    global.SetUInt32("GatherManualOnly", manualOnly ? 1 : 0);
}
bool OptionsManager::GatherOnlyDuringUserPeriod() {
    return global.GetUInt32("GatherOnlyDuringUserPeriod")
               .value_or(cDefaultGatherOnlyDuringUserPeriod) != 0;
}
std::uint32_t OptionsManager::GatherUserPeriodStart() {
    return global.GetUInt32("GatherUserPeriodStart").value_or(cDefaultGatherUserPeriodStart);
}
std::uint32_t OptionsManager::GatherUserPeriodEnd() {
    return global.GetUInt32("GatherUserPeriodEnd").value_or(cDefaultGatherUserPeriodEnd);
}

const std::string& OptionsManager::RefreshedText(std::string_view name, std::string& kept) {
    std::string fresh = global.GetString(name).value_or("");
    if (fresh != kept) kept = std::move(fresh);
    return kept;
}

const std::string& OptionsManager::GetLastClientVersionString() {
    return RefreshedText("LastClientVersion", lastClientVersion);
}
void OptionsManager::SetLastClientVersionString(std::string_view version) {
    global.SetString("LastClientVersion", version);
}
const std::string& OptionsManager::GetRelayVersionString() {
    return RefreshedText("LastRelayVersion", lastRelayVersion);
}
void OptionsManager::SetLastRelayVersionString(std::string_view version) {
    global.SetString("LastRelayVersion", version);
}
const std::string& OptionsManager::GetRegistrationServerVersionString() {
    return RefreshedText("LastRegistrationServerVersion", lastRegistrationServerVersion);
}
void OptionsManager::SetRegistrationServerVersionString(std::string_view version) {
    global.SetString("LastRegistrationServerVersion", version);
}
const std::string& OptionsManager::GetServerName() {
    return RefreshedText("ServerName", m_serverName);
}
void OptionsManager::SetServerName(std::string_view name) {
    global.SetString("ServerName", name);
}

std::uint32_t OptionsManager::GetServerId() {
    return global.GetUInt32("ServerId").value_or(0);
}
void OptionsManager::SetServerId(std::uint32_t id) {
    global.SetUInt32("ServerId", id);
}

std::uint32_t OptionsManager::GetPostponedActionRemindIntervalSeconds() {
    return global.GetUInt32("PostponedActionRemindIntervalSeconds").value_or(1800);
}
void OptionsManager::SetPostponedActionRemindIntervalSeconds(std::uint32_t seconds) {
    global.SetUInt32("PostponedActionRemindIntervalSeconds", seconds);
}
bool OptionsManager::GetPostponedActionRemindTime(Instant& out) {
    const auto stored = global.GetUInt64("PostponedActionRemindTime");
    if (!stored) return false;
    out = SecondsSince1970(*stored);
    return true;
}
void OptionsManager::SetPostponedActionRemindTime(const Instant& at) {
    global.SetUInt64("PostponedActionRemindTime", WholeSeconds(at));
}

bool OptionsManager::GetActiveActionComplete() {
    return global.GetBool("LastActiveActionComplete").value_or(false);
}
void OptionsManager::SetActiveActionComplete(bool complete) {
    global.SetBool("LastActiveActionComplete", complete);
}
std::uint64_t OptionsManager::GetActiveActionId() {
    return global.GetUInt64("LastActiveActionId").value_or(0);
}
std::uint8_t OptionsManager::GetActiveActionFailureReason() {
    return static_cast<std::uint8_t>(global.GetUInt32("LastActiveActionFailureReason").value_or(0));
}
void OptionsManager::SetActiveActionId(std::uint64_t id, std::uint8_t failureReason) {
    global.SetUInt64("LastActiveActionId", id);
    global.SetUInt32("LastActiveActionFailureReason", failureReason);
}
bool OptionsManager::GetActiveActionFailedState() {
    return global.GetBool("LastActiveActionFailedState").value_or(false);
}
void OptionsManager::SetActiveActionFailedState(bool failed) {
    global.SetBool("LastActiveActionFailedState", failed);
}
std::int32_t OptionsManager::GetActiveActionLastWaitExitCode() {
    return static_cast<std::int32_t>(
        global.GetUInt32("LastActiveActionLastWaitExitCode").value_or(0));
}
bool OptionsManager::GetActiveActionLastWaitExitCodeValid() {
    return global.GetBool("LastActiveActionLastWaitExitCodeValid").value_or(false);
}
void OptionsManager::SetActiveActionLastWaitExitCode(std::int32_t code, bool valid) {
    global.SetUInt32("LastActiveActionLastWaitExitCode", static_cast<std::uint32_t>(code));
    global.SetBool("LastActiveActionLastWaitExitCodeValid", valid);
}

bool OptionsManager::GetIsQuarantined() {
    s_isQuarantined = global.GetBool("IsQuarantined").value_or(false);
    return s_isQuarantined;
}
void OptionsManager::SetIsQuarantined(bool quarantined) {
    s_isQuarantined = quarantined;
    global.SetBool("IsQuarantined", quarantined);
}
bool OptionsManager::GetRestartAttempted() {
    return global.GetBool("AttemptedRestart").value_or(false);
}
void OptionsManager::SetRestartAttempted(bool attempted) {
    global.SetBool("AttemptedRestart", attempted);
}
std::string OptionsManager::GetBootTime() {
    return global.GetString("BootTime").value_or("");
}
void OptionsManager::SetBootTime(std::string_view bootTime) {
    global.SetString("BootTime", bootTime);
}
std::string OptionsManager::GetActionPostponedBootTime() {
    return global.GetString("ActionPostponedBootTime").value_or("");
}
void OptionsManager::SetActionPostponedBootTime(std::string_view bootTime) {
    global.SetString("ActionPostponedBootTime", bootTime);
}

const FileLocation& OptionsManager::RememberedLocation(std::string_view name,
                                                       const FileLocation& fallback,
                                                       std::optional<FileLocation>& kept) {
    if (kept) return *kept;
    if (auto stored = global.GetFileLocation(name)) {
        kept = std::move(*stored);
        return *kept;
    }
    if (!fallback.IsEmpty()) global.SetFileLocation(name, fallback);
    kept = fallback;
    return *kept;
}

const FileLocation& OptionsManager::StorageLocation() {
    return RememberedLocation("StoragePath", values.DefaultStorageLocation(), storageLocation);
}

const FileLocation& OptionsManager::KeyStorageLocation() {
    if (!keyStorageLocation)
        keyStorageLocation = StorageLocation().Child(cRESERVED_CLIENT_KEYSTORAGE_DIR);
    return *keyStorageLocation;
}

const FileLocation& OptionsManager::LibLocation() {
    return RememberedLocation("LibPath", values.DefaultLibLocation(), libLocation);
}

FileLocation OptionsManager::GetRevocationLocation() {
    return StoragePath::GetGlobalLocation().Child(cRESERVED_FILENAME_REVOCATIONSTORE);
}

const FileLocation& OptionsManager::GetCarbonCopyLocation() {
    return carbonCopyLocation = global.GetFileLocation("CarbonCopyPath").value_or(FileLocation());
}
const FileLocation& OptionsManager::GetEncryptedCarbonCopyPath() {
    return encryptedCarbonCopyLocation =
               global.GetFileLocation("EncryptedCarbonCopyPath").value_or(FileLocation());
}
const FileLocation& OptionsManager::GetRemoteQueryCarbonCopyLocation() {
    return remoteQueryCarbonCopyLocation =
               global.GetFileLocation("RemoteQueryCarbonCopyPath").value_or(FileLocation());
}

namespace {

// Copies `source` under a unique name beside `target`, flushes the copy to disk and renames it
// over `target`, so that a reader finds the old file or the new one, never none or a part.
void ReplaceWithCopy(const FileLocation& source, const FileLocation& target) {
    std::string staging = SystemPath(target) + ".XXXXXX";
    const int reserved = ::mkstemp(staging.data());
    if (reserved < 0) throw std::system_error(errno, std::generic_category(), "mkstemp");
    ::close(reserved);
    const FileLocation copy(UnixPlatform::FileLocation(staging.c_str()));
    try {
        ForceCopyFileWithRetry(source, copy, ClientFileRetryLog::The());
        const int written = ::open(staging.c_str(), O_RDONLY | O_CLOEXEC);
        const bool flushed = written >= 0 && ::fsync(written) == 0;
        if (written >= 0) ::close(written);
        if (!flushed || std::rename(staging.c_str(), SystemPath(target).c_str()) != 0)
            throw std::system_error(errno, std::generic_category(), "replace");
    } catch (...) {
        ::unlink(staging.c_str());
        throw;
    }
}

FileLocation FullReportMarker() {
    return StoragePath::GetGlobalLocation().Child(cRESERVED_FILENAME_FULL_REPORT_NEEDED);
}

} // namespace

bool OptionsManager::GetFullReportNeeded() {
    struct stat status {};
    return ::lstat(SystemPath(FullReportMarker()).c_str(), &status) == 0;
}

void OptionsManager::SetFullReportNeeded(bool needed) {
    if (!needed) {
        try {
            ForceNonexistenceWithRetry(FullReportMarker(), ClientFileRetryLog::The());
        } catch (...) {
        }
        return;
    }
    const int file = ::open(SystemPath(FullReportMarker()).c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (file >= 0) ::close(file);
}

bool OptionsManager::SetActionMasthead(const FileLocation& source) {
    try {
        struct stat status {};
        if (::stat(SystemPath(source).c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_size == 0 || static_cast<std::uint64_t>(status.st_size) > 4294967295u)
            return false;
        const FileLocation& masthead = values.ActionMastheadLocation();
        ReplaceWithCopy(source, masthead);
        return ::stat(SystemPath(masthead).c_str(), &status) == 0;
    } catch (...) {
        return false;
    }
}

void OptionsManager::SetShutdownReason(std::string_view reason) {
    values.SetOptionValueString(OptionIds::cLastShutdownReason, reason);
}

void OptionsManager::SetRelevanceResetFailed(std::string_view content) {
    const auto now = TimeToText(Instant::Now(), TimeZone::Local());
    values.SetOptionValueString(OptionIds::cEngineFailureTime, now.CString());
    values.SetOptionValueString(OptionIds::cEngineFailureContent, content);
}

bool OptionsManager::IsInLockSet(const std::set<URL>& set, const LockSiteView& site) const {
    if (set.empty()) return false;
    if (set.count(URL(U8("ALL")))) return site.IsCustomSite() || site.IsActionSiteFamily();
    return set.count(site.SiteURL()) != 0;
}

bool OptionsManager::IsLockedSite(const LockSiteView& site) const {
    return IsInLockSet(lockAvailSites, site);
}

bool OptionsManager::WasLockedSite(const LockSiteView& site) const {
    return IsInLockSet(oldAvailSites, site);
}

void OptionsManager::SetActionLockController(std::string_view controller) {
    std::string text(controller);
    if (SameWithoutCase(text, cActionLockNobodyString))
        m_actionLockController = Nobody;
    else if (SameWithoutCase(text, cActionLockClientString))
        m_actionLockController = Client;
    else if (SameWithoutCase(text, cActionLockConsoleString))
        m_actionLockController = Console;
    else {
        m_actionLockController = Nobody;
        text = LockWord(cActionLockNobodyString);
    }
    global.SetString(LockWord(cActionLockControllerValueName), text);
}

void OptionsManager::SetActionLockOmitSite(std::string_view site) {
    if (!GetActionLockOmitSite(site)) m_omitActionLockList.emplace_back(site);
}

bool OptionsManager::GetActionLockOmitSite(std::string_view site) const {
    return std::find(m_omitActionLockList.begin(), m_omitActionLockList.end(), site) !=
           m_omitActionLockList.end();
}

bool OptionsManager::SetActionLockExpireDate(const Instant& expire, const Instant& effective) {
    std::string text;
    if (expire == cLockedIndefinitely)
        text = LockWord(cActionLockIndefiniteValue);
    else if (expire == cUnlocked)
        text = LockWord(cActionLockUnlockedValue);
    else {
        const auto utc = TimeToText(expire, TimeZone());
        text = utc.CString();
    }
    return values.SetClientSetting(LockWord(cActionLockSettingName), text, effective);
}

bool OptionsManager::GetActionLockExpireDate(ActionLockValue& out) {
    try {
        const std::string text = values.GetOptionValueString(cActionLockOption);
        if (text.size() > cLongestActionLockValue) {
            values.SetOptionValueString(cActionLockOption, "");
            return false;
        }
        if (text.empty()) return false;
        out = ReadActionLockValue(Ref(text));
        return true;
    } catch (...) {
        return false;
    }
}

void OptionsManager::SetActionLockInitial(const Instant& now) {
    const std::string& initial = actionLockInitialMastheadValue;
    Instant expire = now + TimeInterval(LeadingSeconds(initial) * cMicrosecondsPerSecond);
    if (SameWithoutCase(initial, cActionLockOnString))
        expire = cLockedIndefinitely;
    else if (SameWithoutCase(initial, cActionLockOffString))
        expire = cUnlocked;
    ActionLockValue existing;
    if (!GetActionLockExpireDate(existing)) SetActionLockExpireDate(expire, cLockedIndefinitely);
}

void OptionsManager::TransferOldActionLock() {
    ActionLockValue existing;
    if (GetActionLockExpireDate(existing)) return;
    const auto expire = global.GetUInt64(LockWord(cActionLockExpireValueName));
    if (!expire) return;
    const auto effective = global.GetUInt64(LockWord(cActionLockEffectiveValueName));
    SetActionLockExpireDate(Instant(static_cast<std::int64_t>(*expire)),
                            Instant(static_cast<std::int64_t>(effective.value_or(0))));
}
