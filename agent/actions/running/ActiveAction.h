// ActiveAction: the action the agent is carrying out. The action manager makes one when it takes
// up an action, calls DoWork on every pass of the service loop until ActionIsComplete (or the
// `completed` mark) says it has ended, reads the outcome (failed, exit code, restart requests)
// and destroys it.
//
// An action script ("x-Dravin-Windows-Shell") runs command by command through its command object
// with block control, as many commands per call as can run without waiting; a command that waits
// for a program or a transfer starts a wait thread (the action then waits in state 0 and cleans
// the command up once the thread has finished), and one that asks to be run again keeps the
// action on that command. An inline script ("x-Sh", "octet-stream") is written with line feeds
// to a new file of its own in the data folder (mode 0700) and executed by its path on a wait
// thread.
//
// While it runs, the action keeps its content message's action state: active, the line reached,
// and at the end inactive or inactive with a failure reason. The working folder of the process is
// the site's folder for the action's life. Main thread only.
#pragma once

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/running/SetDirectory.h"
#include "agent/actions/script/ActionShellParser.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/mime/MIMEType.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ActionParameterTable;
class ActionShellCommand;
class EvaluationContext;
class PortableThread;
class RunningActionServices;
class Site;
class TimeInterval;

// The script of an inline action does not convert to the local character set.
class ScriptTranscodingError : public DebuggableException {};

// The scope put in force around each command: the action's site map and advice index for
// relevance, and the process-wide origin content id.
class OriginDravinID {
public:
    explicit OriginDravinID(std::uint64_t id);
    ~OriginDravinID();
    OriginDravinID(const OriginDravinID&) = delete;
    OriginDravinID& operator=(const OriginDravinID&) = delete;

    // The id of the content message whose command is being executed (0: none).
    static std::uint64_t Current();

private:
    std::uint64_t previous;
};

class ActiveAction {
public:
    enum State : int {
        waiting = 0,
        ready = 1,
        finished = 2,
        failedBeforeStart = 3,
        failedInCleanUp = 4,
    };

    // An action to run. Takes ownership of `parameters`, also when the construction fails; a
    // site folder that cannot be made the working folder fails it with the file error.
    ActiveAction(std::uint64_t actionId, std::uint32_t adviceIndex, const std::string& script,
                 MIMEType scriptType, Site* site, std::uint64_t originId,
                 ActionParameterTable* parameters,
                 const DownloadConfiguration& downloadConfiguration,
                 ActionShellParser::CommandType restartType, bool restartHasDelay,
                 unsigned long restartDelay, bool skipRestart, const DownloadList& downloadList,
                 EvaluationContext* evaluationContext);
    // An action that failed before it could start, at `line`, with `reason`.
    ActiveAction(std::uint64_t actionId, std::uint32_t adviceIndex, std::uint16_t line,
                 std::uint8_t reason);
    // An internal action script without a content message.
    ActiveAction(const std::string& script, EvaluationContext* evaluationContext, Site* site);
    ~ActiveAction();
    ActiveAction(const ActiveAction&) = delete;
    ActiveAction& operator=(const ActiveAction&) = delete;

    // The internal action of the script "client restart" (owned by the caller).
    static ActiveAction* CreateClientRestartAction(EvaluationContext* evaluationContext,
                                                   Site* site);

    // Advances the action; the interval is not read.
    void DoWork(TimeInterval& interval);
    // True once finished; for a ready action script also when no command is left (the line then
    // moves one past the last). The look-ahead's syntax error passes to the caller.
    bool ActionIsComplete();
    // Advances the line by `count` and writes it to the action state (not for internal actions).
    void AdjustActiveActionLine(std::uint16_t count);
    // The advice list dropped [first, end): true when the action's own entry was among them;
    // behind them the index moves down (and the command object is told).
    bool RemoveAdviceIndices(std::uint32_t first, std::uint32_t end);
    std::uint64_t GetOriginDravinId() const { return originId; }
    // The action's parameters (null: none).
    const ActionParameterTable* Parameters() const { return parameters.get(); }
    ActionParameterTable* Parameters() { return parameters.get(); }
    // The site of the content that issued the action, whose folder it runs in.
    Site* GetOriginSite() const { return site; }
    const DownloadList& GetDownloadList() const { return downloadList; }
    // The site of the message file of the advice-list entry of the action.
    Site* GetActionSite() const;
    // The site the action was started from (null: none).
    Site* GetStartedSite() const { return site; }

    // True for the commands that remove the site's folders ("unsubscribe"): the action leaves
    // the site folder before them.
    static bool ActionCannotExecInSiteDir(ActionShellParser::CommandType type);

    // The inline-script steps.
    void UnixInlineScriptCommand(PortableThread*& thread);
    void ConvertAndWriteScriptToTempFile();

    // Read (and `state` also set) by the action manager.
    bool completed = false;
    std::uint64_t actionId = 0;
    std::uint32_t adviceIndex = 0;
    bool failed = false;
    ActionShellParser::CommandType restartType = 0;
    unsigned long restartDelay = 0;
    bool restartHasDelay = false;
    bool skipRestart = false;
    std::int32_t exitCode = 0;
    bool exitCodeValid = false;
    int state = ready;
    std::uint8_t failureReason = 0;
    std::uint16_t currentLine = 0;
    std::uint16_t inlineLineCount = 0;
    std::uint32_t cleanupFailureDetail = 0;
    bool internal = false;
    std::unique_ptr<ActionShellCommand> command;

    // What the action works in.
    const FileLocation& SiteContentFolder() const { return siteContentFolder; }
    const FileLocation& TempScriptFile() const { return tempScriptFile; }

private:
    void Start(const std::string& scriptText);
    void MarkStarted(std::uint8_t reason);
    void RunCommands();
    // One command; false when the call is to return.
    bool RunOneCommand();
    void EndOfScript();
    void Fail();
    // Waits for `thread` (state waiting), whose end raises the service loop's wake.
    void StartWaiting(PortableThread& thread);
    void FinishWait();
    void FinishInlineScript();
    void StartInlineScript();
    bool IsActionScript() const;
    bool IsInlineScript() const;

    // First, so that the table is owned before anything else of the construction can fail.
    std::unique_ptr<ActionParameterTable> parameters;
    RunningActionServices& services;
    EvaluationContext* evaluationContext = nullptr;
    Site* site = nullptr;
    std::uint64_t originId = 0;
    std::string script;
    MIMEType scriptType;
    FileLocation siteNotationFolder;
    FileLocation siteContentFolder;
    std::optional<UnixPlatform::SetDirectory> workingDirectory;
    DownloadConfiguration downloadConfiguration;
    DownloadList downloadList;
    PortableThread* waitThread = nullptr;
    bool pending = false;
    FileLocation tempScriptFile;
};
