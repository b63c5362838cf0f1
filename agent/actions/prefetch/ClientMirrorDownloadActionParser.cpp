#include "agent/actions/prefetch/ClientMirrorDownloadActionParser.h"

#include "agent/actions/PluginBlackList.h"
#include "agent/actions/context/EvaluationContext.h"
#include "agent/actions/downloads/DownloadFileFacts.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/HashValueForm.h"
#include "agent/actions/downloads/RelatedFilenameInfo.h"
#include "agent/actions/downloads/VerifyHash.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/eval/childworker/ChildDescriptors.h"
#include "agent/eval/childworker/ChildSignals.h"
#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/io/platformhelpers/ReapedChildren.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex& SleepLock() {
    static std::mutex lock;
    return lock;
}

std::function<void()>& TheSleep() {
    static std::function<void()> sleep;
    return sleep;
}

void PollPause() {
    std::function<void()> sleep;
    {
        std::lock_guard<std::mutex> hold(SleepLock());
        sleep = TheSleep();
    }
    if (sleep)
        sleep();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}

std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) !=
            std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// The plug-in program, opened once (without blocking, through trusted links only) and held, so
// that its mode is changed on the file that was checked, and put back on that same file when the
// run changed it, whatever its name leads to by then.
class ProgramModes {
public:
    // Opens `program`; false when it cannot be opened or is no regular file.
    bool Open(const std::string& program) {
        try {
            file_ = UnixPlatform::OpenWalkedRegularFile(FileLocation(StdToUTF8Ref(program)),
                                                        UnixPlatform::LastLink::Followed, found_);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    ~ProgramModes() {
        if (changed_) ::fchmod(file_.Get(), found_.st_mode & 07777);
    }
    ProgramModes() = default;
    ProgramModes(const ProgramModes&) = delete;
    ProgramModes& operator=(const ProgramModes&) = delete;

    // Makes the program executable for everyone when it is not; false when that fails.
    bool MakeExecutable() {
        if ((found_.st_mode & 0111) == 0111) return true;
        if (::fchmod(file_.Get(), (found_.st_mode | 0111) & 07777) != 0) return false;
        changed_ = true;
        return true;
    }

private:
    UnixPlatform::OwnedDescriptor file_;
    struct stat found_ {};
    bool changed_ = false;
};

bool BooleanSetting(const char* name, bool defaultValue) {
    bool value = defaultValue;
    GetSettingValueBoolean(StdToUTF8Ref(name), value, defaultValue);
    return value;
}

} // namespace

void LogMessageStart(std::uint64_t actionId, std::string_view line, std::string_view message) {
    Log::MakeEntry(std::string(message) + " 'execute prefetch plug-in' " + std::string(line) +
                   " (action " + std::to_string(actionId) + ")");
}

void LogMessage(std::uint64_t actionId, std::string_view line, std::string_view message,
                std::int32_t exitCode) {
    Log::MakeEntry(std::string(message) + " 'execute prefetch plug-in' " + std::string(line) +
                   " (action " + std::to_string(actionId) + ") Exited with exit code of " +
                   std::to_string(exitCode));
}

void ClientMirrorDownloadActionParser::SetSleep(std::function<void()> sleep) {
    std::lock_guard<std::mutex> hold(SleepLock());
    TheSleep() = std::move(sleep);
}

bool ClientMirrorDownloadActionParser::Substitute(std::string_view text, std::string& out) {
    out.clear();
    if (evaluationContext == nullptr) return false;
    return RelevanceSubstitution::SubstituteStrings(
        text, out, evaluationContext->GetInspectorContext(),
        evaluationContext->GetSetupTimerFunction(),
        evaluationContext->GetUpdateProcessTableFlagFunction());
}

bool ClientMirrorDownloadActionParser::EvaluateCondition(const std::string& condition) {
    std::string result;
    if (!Substitute(condition, result)) throw SubstitutionError(lineNumber);
    const std::string word = Trimmed(result);
    if (EqualIgnoringCase(word, "true")) return true;
    if (EqualIgnoringCase(word, "false")) return false;
    throw IfResultIsNotBoolean(lineNumber);
}

void ClientMirrorDownloadActionParser::EvaluateRelevanceAsString(std::string_view text,
                                                                 std::string& result) {
    std::string substituted;
    if (!Substitute(text, substituted)) throw SubstitutionError(lineNumber);
    result = Trimmed(substituted);
}

void ClientMirrorDownloadActionParser::ProcessParameterCommand() {
    std::string text;
    if (!Substitute(commandArgument, text)) throw SubstitutionError(lineNumber);
    if (parameterTable == nullptr) throw ParameterCommandSyntax(lineNumber);
    switch (parameterTable->Add(text, false)) {
    case ActionParameterTable::added:
        return;
    case ActionParameterTable::syntaxError:
        throw ParameterCommandSyntax(lineNumber);
    case ActionParameterTable::nameExists:
        throw ParameterExists(lineNumber);
    case ActionParameterTable::transcodeFailure:
        throw ParameterTranscode(lineNumber);
    }
}

// A "continue if" takes a hash from a parameter unchecked: the script's own check reads the
// parameter when the action runs. Here, before the list names any file, a hash that is no digest
// of its algorithm is refused, so that no file name, work name or URL is ever made from it.
void ClientMirrorDownloadActionParser::InsureHashValueForms(const DownloadList& list) const {
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const DownloadFileInfo& item = list.GetDownloadFileInfo(i);
        if (item.hashAlgorithm.empty() || item.hashValue.empty()) continue;
        if (!IsHashValueOfItsDigest(item.hashAlgorithm, item.hashValue))
            throw HashArgumentInvalid(lineNumber);
    }
}

bool ClientMirrorDownloadActionParser::NeedToDownloadFiles(DownloadList& list,
                                                           std::int32_t kickKind) {
    InsureHashValueForms(list);
    DownloadHashMismatchErrorInfo mismatches;
    DownloadListRelator relator(list);
    bool needed = false;
    {
        TemporaryCpuKick kick(kickKind);
        for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
            if (!list.GetDownloadFileInfo(i).required) continue;
            RelatedFilenameInfo& related = relator.GetAt(i);
            if (related.isSynonym || related.sameNameAsEarlier) continue;
            const FileLocation work =
                downloadFolder.Child(StdToUTF8Ref(related.GetDownloadWorkName()));
            if (!DownloadFileFacts::ExistsAt(work)) {
                if (related.PushTargetFilesIntoPlace(downloadFolder, namedFolder, FileLocation(),
                                                     true, false) == RelatedFilenameInfo::InPlace)
                    list.SetHashVerified(i);
                else
                    needed = true;
                continue;
            }
            if (related.hashKnown) {
                std::string actual;
                if (VerifyHash(work, related.hashValue, related.hashAlgorithm, actual, kick) !=
                    eVerifyHashMatch) {
                    ForceNonexistenceWithRetry(work);
                    mismatches.AnotherBadHash(actual, i + 1);
                    needed = true;
                    continue;
                }
            }
            if (related.PushTargetFilesIntoPlace(downloadFolder, namedFolder, work, true, true) ==
                RelatedFilenameInfo::InPlace)
                list.SetHashVerified(i);
        }
    }
    if (!mismatches.badHashes.empty() || !mismatches.badIndices.empty()) throw mismatches;
    return needed;
}

bool ClientMirrorDownloadActionParser::LaunchProgramWithTimeOut(
    std::uint16_t line, std::string_view commandLine, std::uint32_t& elapsed,
    std::string& programPath, std::int32_t& exitCode, std::uint32_t timeout) {
    elapsed = 0;
    const ArgumentVector argv(RelevanceSubstitution::ConvertToArgv(commandLine));
    if (argv.Get() == nullptr || argv.Get()[0] == nullptr)
        throw ExecutePrefetchPlugInProcessFailed(line);
    programPath = argv.Get()[0];
    if (BlackListed(programPath)) throw ExecutePrefetchPlugInBlackListed(line);
    // The file checked and made executable is the file run: a bare name is the working
    // folder's, never one found along the search path.
    std::string program = programPath;
    if (program.find('/') == std::string::npos) program = "./" + program;
    ProgramModes modes;
    if (!modes.Open(program) || !modes.MakeExecutable())
        throw ExecutePrefetchPlugInProcessFailed(line);
    const pid_t child = ::fork();
    if (child < 0) throw ExecutePrefetchPlugInProcessFailed(line);
    if (child == 0) {
        MarkDescriptorsCloseOnExecFrom(3, nullptr, 0);
        ResetSignalsForExec();
        ::execv(program.c_str(), argv.Get());
        ::_exit(1);
    }
    for (;;) {
        if (ControlManager::The().GetStopRequest()) return false;
        int status = 0;
        const pid_t done = WaitForChild(child, status, WNOHANG);
        if (done < 0 && errno == ECHILD) throw ExecutePrefetchPlugInEarlyExit(line);
        if (done < 0 && errno != EINTR) throw ExecutePrefetchPlugInWaitFailed(line);
        if (done == child) {
            if ((status & 0xff) != 0) return false;
            exitCode = static_cast<std::int8_t>((status >> 8) & 0xff);
            return true;
        }
        PollPause();
        if (++elapsed >= timeout) return false;
    }
}

void ClientMirrorDownloadActionParser::ProcessExecutePrefetchPlugIn(std::uint64_t actionId) {
    std::string command;
    if (!Substitute(commandArgument, command))
        throw ExecutePrefetchPlugInRelevanceFailed(lineNumber);
    LogMessageStart(actionId, commandArgument, "Starting PrefetchPlugIn");
    if (Trimmed(command).empty()) return;
    std::uint32_t timeout = 60;
    GetSettingValueNumeric(U8("_ZELClient_ActionManager_PrefetchPlugInTimeoutSeconds"), timeout, 60,
                           6000, 60);
    std::uint32_t elapsed = 0;
    std::string program;
    std::int32_t exitCode = 0;
    if (LaunchProgramWithTimeOut(lineNumber, command, elapsed, program, exitCode, timeout)) {
        if (elapsed < 3)
            Log::MakeEntry("execute prefetch plug-in command completed.  It took " +
                           std::to_string(elapsed) + " seconds.");
        else
            Log::MakeEntry("Warning: execute prefetch plug-in command taking more than 2 seconds "
                           "to complete.  It took " +
                           std::to_string(elapsed) + " seconds.");
        if (exitCode != 0) {
            LogMessage(actionId, commandArgument, "Hard failure exit code", exitCode);
            throw ExecutePrefetchPlugInHardError(lineNumber);
        }
        return;
    }
    if (elapsed >= timeout) {
        std::string path = program;
        if (!path.empty() && path[0] != '/') {
            char folder[4096];
            if (::getcwd(folder, sizeof folder) != nullptr) path = std::string(folder) + "/" + path;
        }
        const FileLocation location(StdToUTF8Ref(path));
        const std::string name = UTF8ToStd(location.Name().NameURef());
        const bool hashed = AddToBlackList(location, StdToUTF8Ref(name));
        const std::string extra = hashed ? " hash of 'sha256' " : "";
        Log::MakeEntry("'execute prefetch plug-in' didn't complete within " +
                       std::to_string(timeout) + " seconds. Black listing plug-ins matching the" +
                       extra + "name of '" + name + "' until agent is restarted.");
        throw ExecutePrefetchPlugInTakesTOOLONG(lineNumber);
    }
    if (ControlManager::The().GetStopRequest()) {
        Log::MakeEntry(
            "execute prefetch plug-in command interrupted because ZELClient is stopping");
        if (BooleanSetting("_ZELClient_ActionManager_SpecialPrefetchPlugInInterruptedRetry", false))
            throw ExecutePrefetchPlugInInterrupted(lineNumber);
    }
    throw ExecutePrefetchPlugInProcessFailed(lineNumber);
}
