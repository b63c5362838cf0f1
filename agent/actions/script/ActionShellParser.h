// ActionShellParser: the reader of action scripts, and the base of every reader of them (the
// command object that runs an action, the prefetch parsers, the short-lived parsers that look
// ahead in a script or check it). Every non-blank line is one command, recognised by the keyword
// at its start through the fixed command table; GetCommand reads the next one from the front of
// the remaining script, which it advances, and ProcessBlockControl applies the structure of the
// language to it (if/elseif/else/endif blocks and the placement rules of prefetching) before the
// caller does anything else with it.
//
// The parser keeps the number of lines read (every syntax error carries it), the current
// command's type, keyword (as the table writes it) and argument text, the highest agent version
// that the commands read so far need, and the state of block control. Between commands it holds
// no pointer into the script: the caller owns the text and passes the remaining view each time.
// Errors are ActionSyntaxError classes; after one the parser stays as it was when it was raised.
#pragma once

#include "agent/actions/context/UnknownCommandBehavior.h"
#include "agent/actions/script/ArgParser.h"
#include "foundation/text/versions/WinVersion.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DownloadList;

// One open "if": whether the commands of its current branch run, whether a branch has been taken
// (or the enclosing block is false) so that later branches may not run, and whether its "else"
// has been read.
struct BlockItem {
    bool inTrueBlock = true;
    bool consumed = true;
    bool processedElse = false;
};

// The open if-blocks, innermost last. Outside every block each command runs, so the tests answer
// true for an empty stack.
class BlockList {
public:
    bool InTrueBlock() const { return items.empty() || items.back().inTrueBlock; }
    bool Consumed() const { return items.empty() || items.back().consumed; }
    bool ProcessedElse() const { return items.empty() || items.back().processedElse; }
    // Whether the branch around the innermost block runs.
    bool EnclosingInTrueBlock() const {
        return items.size() < 2 || items[items.size() - 2].inTrueBlock;
    }
    bool IsEmpty() const { return items.empty(); }
    std::size_t Depth() const { return items.size(); }
    // Pushes an item; when the stack cannot grow nothing is pushed.
    void Push(const BlockItem& item);
    void Pop() { items.pop_back(); }
    void Clear() { items.clear(); }

private:
    std::vector<BlockItem> items;
};

class ActionShellParser {
public:
    // The command types 1 to 96 (81 is none's); 0 means no command.
    using CommandType = std::uint32_t;

    // A row of the command table.
    struct CommandTable {
        std::string_view keyword;
        CommandType type;
        // Lookup by prefix skips rows with 0; every row has 1.
        std::uint8_t enabled;
        // 1 when the command may run in an action of a site-locked site.
        std::uint8_t allowedInSiteLockedMode;
        // The lowest agent version that understands the command (0.0.0.0: any).
        std::array<std::uint32_t, 4> minimumVersion;

        WinVersion MinimumVersion() const;
    };

    static constexpr std::uint32_t NumCommands = 95;
    // The rows in the order that decides prefix lookups: a keyword stands before the shorter
    // keywords that are prefixes of it.
    static const std::array<CommandTable, NumCommands> commandTable;

    ActionShellParser() = default;
    virtual ~ActionShellParser() = default;
    ActionShellParser(const ActionShellParser&) = delete;
    ActionShellParser& operator=(const ActionShellParser&) = delete;

    // The first enabled row, in table order, whose keyword is a prefix of `text` (ASCII case
    // ignored, no word boundary); null when none is.
    virtual const CommandTable* FindCommand(std::string_view text) const;
    // Whether the condition of an "if" or "elseif" holds.
    // optional: a reader that evaluates nothing takes every branch; the command object that runs
    // the action evaluates the condition in the action's context.
    virtual bool EvaluateCondition(const std::string& condition);
    // Evaluates relevance text into `result`.
    // optional: a reader without an evaluation context leaves `result` as it is; the agent's
    // download-list reader evaluates it.
    virtual void EvaluateRelevanceAsString(std::string_view text, std::string& result);
    // Whether the files of `list` must still be downloaded (`kickKind` chooses the CPU kick of
    // the hash checks).
    // optional: a reader that knows no download cache has every file still to download; the
    // agent's download-list reader asks its cache.
    virtual bool NeedToDownloadFiles(DownloadList& list, std::int32_t kickKind);
    // Back to the state of a new pass over a script (ResetParser).
    virtual void Reset();

    // Reads the next command; false when the script is empty. Raises UnknownCommand for a line
    // that no keyword starts (the script then stands behind it, with the line in
    // commandArgument). The owned-string form stores the remaining text back into `script` also
    // when it raises.
    bool GetCommand(std::string_view& script);
    bool GetCommand(std::string& script);
    // Reads one raw line (counted), without its break; false for an empty script. CR LF and LF CR
    // are one break.
    bool GetLine(std::string_view& script, std::string& line);
    // Whether the current argument holds a substitution in braces; raises
    // RelevanceSubstitutionSyntaxError for one without its closing brace.
    bool ContainsRelevance() const;
    // Consume the body of the current "createfile until" or "override" command, adding the number
    // of body lines to `lineCount`.
    void SkipCreateFile(std::string_view& script, std::uint16_t& lineCount);
    void SkipOverride(std::string_view& script, std::uint16_t& lineCount);
    // Block control and placement, right after GetCommand: true when the command is consumed here
    // (block control, or any command of a false branch, whose body is skipped); false when the
    // caller is to go on with it. With `assumeTrue` conditions count as true without being
    // evaluated.
    bool ProcessBlockControl(std::string_view& script, std::uint16_t& lineCount,
                             bool& isPrefetchDownload, bool& isSubstitutedPrefetchItem,
                             bool assumeTrue);
    bool ProcessBlockControl(std::string& script, std::uint16_t& lineCount,
                             bool& isPrefetchDownload, bool& isSubstitutedPrefetchItem,
                             bool assumeTrue);
    // The keyword of the first row of the current command type, else "unknown".
    std::string_view GetCommandName() const;
    void ResetParser();

    // The keyword of the row of `type`; false when no row has that type.
    static bool CommandName(CommandType type, std::string& name);
    // The type of a whole keyword (ASCII case ignored, every row consulted).
    static bool KeywordToCommandType(std::string_view keyword, CommandType& type);
    // The lines of a script: command lines and the bodies of "createfile until" and "override".
    static unsigned long GetNumberOfActionLines(std::string_view script);
    // The command lines of a script, each trimmed (block bodies as they stand). Unknown commands
    // that `behavior` lets pass are listed too; others raise UnknownCommand.
    static void BuildCommandLineList(std::string_view script, std::vector<std::string>& lines,
                                     const UnknownCommandBehavior& behavior);

    // The state the callers read.
    std::uint32_t downloadCommandCount = 0;
    std::uint16_t lineNumber = 0;
    ArgParser argParser;
    std::string_view commandKeyword;
    WinVersion requiredVersion;
    BlockList blocks;
    bool hasPrefetchBlock = false;
    bool insidePrefetchBlock = false;
    bool sawNonComment = false;
    CommandType commandType = 0;
    std::string commandArgument;

private:
    // The block-control commands and the placement rules (steps 1 and 2).
    bool ApplyBlockCommand(bool assumeTrue);
    void CheckPlacement(bool hadNonComment, bool& isPrefetchDownload,
                        bool& isSubstitutedPrefetchItem);
};

// The command types, each named after its keyword (81 is no command's).
namespace ActionCommandTypes {
enum ActionCommandId : ActionShellParser::CommandType {
    deleteCommand = 1,                         // "delete"
    copyCommand = 2,                           // "copy"
    moveCommand = 3,                           // "move"
    regset = 4,                                // "regset"
    regdelete = 5,                             // "regdelete"
    dravinDelete = 6,                          // "dravin delete"
    enableGathering = 7,                       // "enable gathering"
    pauseWhile = 8,                            // "pause while"
    dravinClose = 9,                           // "dravin close"
    dravinRestore = 10,                        // "dravin restore"
    browseTo = 11,                             // "browse to"
    dos = 12,                                  // "dos"
    runCommand = 13,                           // "run"
    waitCommand = 14,                          // "wait"
    script = 15,                               // "script"
    openCommand = 16,                          // "open"
    download = 17,                             // "download"
    appendfile = 18,                           // "appendfile"
    unsubscribe = 19,                          // "unsubscribe"
    siteForceEvaluation = 20,                  // "site force evaluation"
    siteGatherSchedulePublisher = 21,          // "site gather schedule publisher"
    siteGatherScheduleManual = 22,             // "site gather schedule manual"
    siteGatherScheduleDisable = 23,            // "site gather schedule disable"
    siteGatherScheduleSeconds = 24,            // "site gather schedule seconds"
    continueIf = 25,                           // "continue if"
    comment = 26,                              // "//"
    setClock = 27,                             // "set clock"
    restart = 28,                              // "restart"
    shutdownCommand = 29,                      // "shutdown"
    actionLockIndefinite = 30,                 // "action lock indefinite"
    actionUnlock = 31,                         // "action unlock"
    actionLockUntil = 32,                      // "action lock until"
    actionRequiresRestart = 33,                // "action requires restart"
    actionMayRequireRestart = 34,              // "action may require restart"
    actionRequiresLogin = 35,                  // "action requires login"
    actionParameterQuery = 36,                 // "action parameter query"
    setting = 37,                              // "setting"
    settingDelete = 38,                        // "setting delete"
    administratorAdd = 39,                     // "administrator add"
    administratorDelete = 40,                  // "administrator delete"
    administrativeRightsEnable = 41,           // "administrative rights enable"
    administrativeRightsDisable = 42,          // "administrative rights disable"
    rundetached = 43,                          // "rundetached"
    waitdetached = 44,                         // "waitdetached"
    relaySelect = 45,                          // "relay select"
    archiveNow = 46,                           // "archive now"
    extract = 47,                              // "extract"
    utility = 48,                              // "utility"
    downloadAs = 49,                           // "download as"
    downloadNowAs = 50,                        // "download now as"
    ifCommand = 51,                            // "if"
    elseifCommand = 52,                        // "elseif"
    elseCommand = 53,                          // "else"
    endifCommand = 54,                         // "endif"
    parameter = 55,                            // "parameter"
    createfileUntil = 56,                      // "createfile until"
    prefetch = 57,                             // "prefetch"
    customSiteSubscribe = 58,                  // "custom site subscribe"
    customSiteUnsubscribe = 59,                // "custom site unsubscribe"
    runhidden = 60,                            // "runhidden"
    waithidden = 61,                           // "waithidden"
    actionUsesWow64Redirection = 62,           // "action uses wow64 redirection"
    regset64 = 63,                             // "regset64"
    regdelete64 = 64,                          // "regdelete64"
    script64 = 65,                             // "script64"
    actionLaunchPreferenceLowPriority = 66,    // "action launch preference low-priority"
    actionLaunchPreferenceNormalPriority = 67, // "action launch preference normal-priority"
    notifyClient = 68,                         // "notify client"
    beginPrefetchBlock = 69,                   // "begin prefetch block"
    addNohashPrefetchItem = 70,                // "add nohash prefetch item"
    addPrefetchItem = 71,                      // "add prefetch item"
    endPrefetchBlock = 72,                     // "end prefetch block"
    collectPrefetchItems = 73,                 // "collect prefetch items"
    executePrefetchPlugIn = 74,                // "execute prefetch plug-in"
    exitCommand = 75,                          // "exit"
    folderCreate = 76,                         // "folder create"
    folderDelete = 77,                         // "folder delete"
    overrideCommand = 78,                      // "override"
    actionLog = 79,                            // "action log command"
    actionLogAll = 80,                         // "action log all"
    clientRestart = 82,                        // "client restart"
    actionUsesFileEncoding = 83,               // "action uses file encoding"
    quarantine = 84,                           // "quarantine"
    agentInterface = 85,                       // "agent interface"
    resetA2aAgent = 86,                        // "reset a2a agent"
    binaryNameDelete = 87,                     // "binary name delete"
    binaryNameCopy = 88,                       // "binary name copy"
    binaryNameMove = 89,                       // "binary name move"
    binaryNameFolderCreate = 90,               // "binary name folder create"
    binaryNameFolderDelete = 91,               // "binary name folder delete"
    regkeydelete = 92,                         // "regkeydelete"
    regkeydelete64 = 93,                       // "regkeydelete64"
    pluginStore = 94,                          // "plugin store"
    clientCertificateRefresh = 95,             // "client certificate refresh"
    subscribe = 96,                            // "subscribe"
};
} // namespace ActionCommandTypes
