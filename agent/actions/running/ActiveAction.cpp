// ActiveAction: construction and destruction with the action state, the command loop of action
// scripts, the waits, and inline scripts.
#include "agent/actions/running/ActiveAction.h"

#include "agent/actions/context/EvaluationContext.h"
#include "agent/actions/process/UnixProcess.h"
#include "agent/actions/running/RunningActionServices.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "agent/actions/script/ActionShellCommand.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "files/storage/StoragePath.h"
#include "files/storage/TemporaryClientFiles.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/threads/PortableThread.h"
#include "foundation/threads/WakeSignal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>
#include <string_view>

namespace {

std::uint64_t currentOriginId = 0;

constexpr std::uint32_t cNoAdviceIndex = 0xFFFFFFFF;
constexpr std::uint8_t cUnusableScriptType = 226;
constexpr std::uint8_t cCleanUpKilledAfterTimeout = 238;
constexpr std::uint8_t cCleanUpOther = 239;

constexpr ActionShellParser::CommandType cUnsubscribe = 19;
constexpr ActionShellParser::CommandType cRestart = 28;
constexpr ActionShellParser::CommandType cShutdown = 29;
constexpr ActionShellParser::CommandType cExit = 75;
constexpr ActionShellParser::CommandType cQuarantine = 84;
constexpr ActionShellParser::CommandType cAgentInterface = 85;
constexpr ActionShellParser::CommandType cResetAgent = 86;

// The type of an application subtype; the lookup takes subtypes in small letters.
MIMEType ApplicationType(std::string subtype) {
    for (char& c : subtype)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return MIMEType(
        MIMEType::Lookup(MIMEMajorType::application, ConstData(std::string_view(subtype))));
}

const MIMEType& ActionScriptType() {
    static const MIMEType type = ApplicationType("x-Dravin-Windows-Shell");
    return type;
}

bool CarriesExitCode(ActionShellParser::CommandType type) {
    return type == cExit || type == cQuarantine || type == cAgentInterface || type == cResetAgent;
}

// The script with CR LF and lone CR made LF; `lines` counts the breaks plus one.
std::string WithLineFeeds(const std::string& text, std::uint16_t& lines) {
    std::string out;
    out.reserve(text.size());
    lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back('\n');
            ++lines;
        } else {
            if (c == '\n') ++lines;
            out.push_back(c);
        }
    }
    return out;
}

// Writes `bytes` to a file that must not exist yet, mode 0700.
void WriteNewExecutable(const FileLocation& location, const std::string& bytes) {
    const auto path = location.LibPath();
    const int fd = ::open(path.begin(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (fd < 0) throw FileIOError(location, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            const int error = errno;
            ::close(fd);
            throw FileIOError(location, error);
        }
        done += static_cast<std::size_t>(written);
    }
    // The creation mode passes through the umask; the script must be executable by its owner.
    const int error = ::fchmod(fd, 0700) == 0 ? 0 : errno;
    if (::close(fd) != 0 || error != 0) throw FileIOError(location, error != 0 ? error : errno);
}

std::string MessageOf(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const DebuggableException*>(&failure))
        return UTF8ToStd(own->uwhat());
    return failure.what();
}

// The scope of one command's relevance: the site map and index of the action, and its origin.
class ActionSubstitutionContext {
public:
    ActionSubstitutionContext(const SiteMap* siteMap, std::uint32_t adviceIndex,
                              std::uint64_t originId)
        : evaluation(siteMap, adviceIndex, false), origin(originId) {}

private:
    NewEvaluationContext evaluation;
    OriginDravinID origin;
};

} // namespace

OriginDravinID::OriginDravinID(std::uint64_t id) : previous(currentOriginId) {
    currentOriginId = id;
}

OriginDravinID::~OriginDravinID() {
    currentOriginId = previous;
}

std::uint64_t OriginDravinID::Current() {
    return currentOriginId;
}

ActiveAction::ActiveAction(std::uint64_t actionId, std::uint32_t adviceIndex,
                           const std::string& scriptText, MIMEType scriptType, Site* site,
                           std::uint64_t originId, ActionParameterTable* parameterTable,
                           const DownloadConfiguration& configuration,
                           ActionShellParser::CommandType restartType, bool restartHasDelay,
                           unsigned long restartDelay, bool skipRestart,
                           const DownloadList& downloads, EvaluationContext* evaluationContext)
    : actionId(actionId), adviceIndex(adviceIndex), restartType(restartType),
      restartDelay(restartDelay), restartHasDelay(restartHasDelay), skipRestart(skipRestart),
      parameters(parameterTable), services(RunningActionServices::Current()),
      evaluationContext(evaluationContext), site(site), originId(originId), script(scriptText),
      scriptType(scriptType), downloadConfiguration(configuration), downloadList(downloads) {
    siteContentFolder = services.SiteFolder(site);
    siteNotationFolder = StoragePath::SiteNotationLocation(siteContentFolder);
    workingDirectory.emplace(siteContentFolder);
    services.ActionStarted(adviceIndex);
    if (IsActionScript()) {
        command = std::make_unique<ActionShellCommand>(*evaluationContext, actionId, adviceIndex,
                                                       originId, downloadConfiguration,
                                                       downloadList, DravinSourceEncoding{});
        command->actionFolder = siteContentFolder;
        if (parameters && parameters->HaveSecureActionParameter()) command->SetLoggingState(1);
    }
    services.SetActiveAction(actionId, 0);
    services.OffersChanged();
}

ActiveAction::ActiveAction(std::uint64_t actionId, std::uint32_t adviceIndex, std::uint16_t line,
                           std::uint8_t reason)
    : actionId(actionId), adviceIndex(adviceIndex), failed(true), state(failedBeforeStart),
      failureReason(reason), currentLine(line), services(RunningActionServices::Current()) {
    workingDirectory.emplace();
    services.ActionStarted(adviceIndex);
    services.ActionLine(adviceIndex, currentLine);
    services.SetActiveAction(actionId, failureReason);
    services.OffersChanged();
}

ActiveAction::ActiveAction(const std::string& scriptText, EvaluationContext* evaluationContext,
                           Site* site)
    : adviceIndex(cNoAdviceIndex), internal(true), services(RunningActionServices::Current()),
      evaluationContext(evaluationContext), site(site), script(scriptText),
      scriptType(ActionScriptType()) {
    workingDirectory.emplace();
    command = std::make_unique<ActionShellCommand>(*evaluationContext, 0, adviceIndex, 0,
                                                   downloadConfiguration, downloadList,
                                                   DravinSourceEncoding{});
    command->actionFolder = services.SiteFolder(site);
    services.OffersChanged();
}

ActiveAction* ActiveAction::CreateClientRestartAction(EvaluationContext* evaluationContext,
                                                      Site* site) {
    return new ActiveAction("client restart", evaluationContext, site);
}

ActiveAction::~ActiveAction() {
    if (waitThread != nullptr) waitThread->Abandon();
    waitThread = nullptr;
    if (!internal && state == waiting && command) command->LogEchoAbortFailure();
    command.reset();
    parameters.reset();
    if (!internal) {
        std::uint8_t reason = 0;
        if (state == failedBeforeStart) reason = failureReason;
        if (state == failedInCleanUp)
            reason = cleanupFailureDetail == 1 ? cCleanUpKilledAfterTimeout : cCleanUpOther;
        services.ActionEnded(adviceIndex, reason);
        if (!tempScriptFile.IsEmpty()) {
            try {
                ForceNonexistenceWithRetry(tempScriptFile,
                                           evaluationContext != nullptr
                                               ? evaluationContext->GetFileRetryLog()
                                               : NoFileRetryLog());
            } catch (const std::exception& failure) {
                services.DebugMessage("Unable to delete script file: " + MessageOf(failure));
            }
        }
    }
    // Children are not reaped here: the agent's SIGCHLD handler keeps every status for the
    // waits that need it. The working folder returns when workingDirectory ends.
}

bool ActiveAction::ActionCannotExecInSiteDir(ActionShellParser::CommandType type) {
    return type == cUnsubscribe;
}

bool ActiveAction::IsActionScript() const {
    return scriptType.Value() == ActionScriptType().Value();
}

bool ActiveAction::IsInlineScript() const {
    static const MIMEType shell = ApplicationType("x-Sh");
    static const MIMEType octets = ApplicationType("octet-stream");
    return scriptType.Value() == shell.Value() || scriptType.Value() == octets.Value();
}

Site* ActiveAction::GetActionSite() const {
    return services.SiteOfAdviceIndex(adviceIndex);
}

void ActiveAction::AdjustActiveActionLine(std::uint16_t count) {
    if (count == 0 || internal) return;
    currentLine = static_cast<std::uint16_t>(currentLine + count);
    services.ActionLine(adviceIndex, currentLine);
}

bool ActiveAction::RemoveAdviceIndices(std::uint32_t first, std::uint32_t end) {
    if (adviceIndex >= first && adviceIndex < end) return true;
    if (adviceIndex >= end) {
        adviceIndex -= end - first;
        if (command) command->SetAdviceIndex(adviceIndex);
    }
    return false;
}

bool ActiveAction::ActionIsComplete() {
    if (state == finished) return true;
    if (state != ready || !IsActionScript()) return false;
    ActionShellParser lookAhead;
    std::string rest = script;
    if (lookAhead.GetCommand(rest)) return false;
    services.DebugMessage("bumping active action line (no more commands)");
    AdjustActiveActionLine(1);
    return true;
}

void ActiveAction::Fail() {
    failed = true;
    state = finished;
    completed = true;
}

void ActiveAction::DoWork(TimeInterval&) {
    services.BalanceCpu();
    switch (state) {
    case finished:
    case failedBeforeStart:
        completed = true;
        return;
    case waiting:
        FinishWait();
        return;
    case ready:
        break;
    default:
        return;
    }
    if (IsInlineScript()) {
        StartInlineScript();
    } else if (IsActionScript()) {
        RunCommands();
    } else {
        failed = true;
        failureReason = cUnusableScriptType;
        state = failedBeforeStart;
        if (!internal) services.MarkFailed(adviceIndex);
    }
}

void ActiveAction::StartWaiting(PortableThread& thread) {
    state = waiting;
    // The service loop looks at the thread once a pass; its end wakes the loop from its sleep.
    thread.RaiseOnCompletion(MainLoopWake());
}

void ActiveAction::FinishWait() {
    if (waitThread != nullptr && !waitThread->IsComplete()) return;
    services.DebugMessage("checkpoint 1");
    if (waitThread != nullptr) waitThread->Abandon();
    waitThread = nullptr;
    if (command) {
        if (!command->CleanUp()) {
            cleanupFailureDetail = static_cast<std::uint32_t>(command->timeoutOutcome);
            state = cleanupFailureDetail != 0 ? failedInCleanUp : finished;
            failed = true;
            completed = true;
            return;
        }
        exitCode = command->waitExitCode;
        exitCodeValid = command->waitExitCodeValid;
    }
    if (IsActionScript()) {
        state = ready;
    } else if (IsInlineScript()) {
        FinishInlineScript();
    } else {
        failed = true;
        failureReason = cUnusableScriptType;
        state = failedBeforeStart;
    }
}

void ActiveAction::RunCommands() {
    try {
        while (RunOneCommand()) {
        }
    } catch (const ActionSyntaxError& error) {
        if (!internal && command) command->LogEchoFailure(error.what(), command->commandArgument);
        Fail();
    } catch (const std::exception& failure) {
        services.DebugMessage("Action failed: " + MessageOf(failure));
        Fail();
    }
}

bool ActiveAction::RunOneCommand() {
    if (script.empty() && !pending) {
        EndOfScript();
        return false;
    }
    bool haveCommand = true;
    if (!pending) {
        services.DebugMessage("bumping active action line");
        AdjustActiveActionLine(1);
        haveCommand = command->GetCommand(script);
    } else {
        haveCommand = command->commandType != 0;
    }
    if (!haveCommand) {
        if (!command->commandArgument.empty()) {
            Fail();
            return false;
        }
        services.BalanceCpu();
        return true;
    }
    pending = false;
    if (ActionCannotExecInSiteDir(command->commandType) && workingDirectory)
        workingDirectory->Reset();

    std::uint16_t lineCount = 0;
    {
        const ActionSubstitutionContext scope(services.SiteMapOf(site), adviceIndex, originId);
        bool isPrefetchDownload = false;
        bool isSubstitutedPrefetchItem = false;
        if (command->ProcessBlockControl(script, lineCount, isPrefetchDownload,
                                         isSubstitutedPrefetchItem, false)) {
            AdjustActiveActionLine(lineCount);
            if (isPrefetchDownload) ++command->downloadCommandCount;
        } else {
            const bool succeeded = command->Execute(
                waitThread, pending, restartDelay, restartHasDelay, skipRestart, script, lineCount);
            if (CarriesExitCode(command->commandType) && command->waitExitCodeValid) {
                exitCode = command->waitExitCode;
                exitCodeValid = true;
            }
            AdjustActiveActionLine(lineCount);
            if (!succeeded) {
                Fail();
                return false;
            }
            if (isPrefetchDownload) ++command->downloadCommandCount;
            if (command->commandType == cRestart || command->commandType == cShutdown)
                restartType = command->commandType;
            if (waitThread != nullptr) {
                StartWaiting(*waitThread);
                return false;
            }
            if (pending) return false;
        }
    }
    if (services.StopRequested()) return false;
    services.BalanceCpu();
    return true;
}

void ActiveAction::EndOfScript() {
    if (!internal) {
        services.DebugMessage("bumping active action line");
        AdjustActiveActionLine(1);
    }
    if (!command->blocks.IsEmpty())
        services.DebugMessage(
            "Warning: The action is complete but contains an if-else block not properly closed");
    state = finished;
    completed = true;
}

void ActiveAction::StartInlineScript() {
    currentLine = 1;
    if (!internal) services.ActionLine(adviceIndex, currentLine);
    UnixInlineScriptCommand(waitThread);
}

void ActiveAction::ConvertAndWriteScriptToTempFile() {
    worker_error = workerNoError;
    worker_error_errno = 0;
    worker_exitCodeValid = false;
    // A script written by an earlier call whose thread could not start goes first.
    if (!tempScriptFile.IsEmpty()) ForceNonexistenceWithRetry(tempScriptFile);
    tempScriptFile = TemporaryClientDataFileLocation(U8("zel"));
    const std::string text = WithLineFeeds(script, inlineLineCount);
    std::string local;
    if (!evaluationContext->UTF8ToLocal(StdToUTF8Ref(text), local,
                                        "ActiveAction::ConvertAndWriteScriptToTempFile"))
        throw ScriptTranscodingError();
    WriteNewExecutable(tempScriptFile, local);
}

void ActiveAction::UnixInlineScriptCommand(PortableThread*& thread) {
    try {
        ConvertAndWriteScriptToTempFile();
    } catch (const ScriptTranscodingError&) {
        Fail();
        services.SiteLogEntry(site, "Error transcoding script " +
                                        UTF8ToStd(tempScriptFile.GetDisplayPath().Ref()));
        return;
    } catch (const std::exception& failure) {
        Fail();
        services.SiteLogEntry(site, "Error executing script " +
                                        UTF8ToStd(tempScriptFile.GetDisplayPath().Ref()) + ": " +
                                        MessageOf(failure));
        return;
    }
    worker_error = workerNoError;
    worker_error_errno = 0;
    thread = PortableThread::CreatePortableThread(&WaitForScriptThreadFunction, &tempScriptFile);
    // Without a thread the action stays ready and the next call writes the script again.
    if (thread != nullptr) StartWaiting(*thread);
}

void ActiveAction::FinishInlineScript() {
    if (worker_error != workerNoError) {
        Fail();
        services.SiteLogEntry(site, "Error executing script " +
                                        UTF8ToStd(tempScriptFile.GetDisplayPath().Ref()) + ": " +
                                        WorkerErrorMakeString(worker_error, worker_error_errno));
        return;
    }
    exitCode = worker_exitCode;
    exitCodeValid = worker_exitCodeValid;
    currentLine = static_cast<std::uint16_t>(inlineLineCount + 1);
    if (!internal) services.ActionLine(adviceIndex, currentLine);
    state = finished;
    completed = true;
    const std::string exitText = exitCodeValid ? "(exit code = " + std::to_string(exitCode) + ")"
                                               : std::string("no valid exit code");
    services.SiteLogEntry(site, "Script ended " + exitText + " (dravin " +
                                    std::to_string(actionId) + ")");
}
