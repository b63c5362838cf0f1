// ActionShellParser: the command table, reading commands and raw lines, the brace check, block
// bodies, block control with the placement rules, and the static listings of a script.
#include "agent/actions/script/ActionShellParser.h"

#include "agent/actions/process/Overrides.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"

#include <new>

namespace {

using namespace ActionCommandTypes;

// Space, tab, line feed and carriage return.
bool IsAsciiWhiteSpace(char c) {
    return Ascii::WhiteSpace().Contains(static_cast<std::uint8_t>(c));
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

std::string_view SkipAsciiWhiteSpace(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsAsciiWhiteSpace(text[at]))
        ++at;
    return text.substr(at);
}

std::string_view TrimAsciiWhiteSpace(std::string_view text) {
    text = SkipAsciiWhiteSpace(text);
    while (!text.empty() && IsAsciiWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The length of the line at the front of `text`: up to its first CR or LF, or the whole.
std::size_t LineLength(std::string_view text) {
    std::size_t length = 0;
    while (length < text.size() && !IsLineBreak(text[length]))
        ++length;
    return length;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           Ascii::EqualIgnoringCase(ConstData(text.substr(0, prefix.size())), ConstData(prefix));
}

// Stores the remaining view back into the owned script when the scope ends, also by an error.
class CopyBackInScope {
public:
    explicit CopyBackInScope(std::string& owner) : owner(owner), view(owner) {}
    ~CopyBackInScope() { owner = std::string(view); }
    CopyBackInScope(const CopyBackInScope&) = delete;
    CopyBackInScope& operator=(const CopyBackInScope&) = delete;

    std::string_view& View() { return view; }

private:
    std::string& owner;
    std::string_view view;
};

} // namespace

const std::array<ActionShellParser::CommandTable, ActionShellParser::NumCommands>
    ActionShellParser::commandTable = {{
        {.keyword = "delete",
         .type = deleteCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "copy",
         .type = copyCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "move",
         .type = moveCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "folder create",
         .type = folderCreate,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {7, 2, 1, 410}},
        {.keyword = "folder delete",
         .type = folderDelete,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {7, 2, 1, 410}},
        {.keyword = "regset64",
         .type = regset64,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "regdelete64",
         .type = regdelete64,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "regkeydelete64",
         .type = regkeydelete64,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {9, 5, 12, 0}},
        {.keyword = "regkeydelete",
         .type = regkeydelete,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {9, 5, 12, 0}},
        {.keyword = "script64",
         .type = script64,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "regset",
         .type = regset,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "regdelete",
         .type = regdelete,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "dravin delete",
         .type = dravinDelete,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "pause while",
         .type = pauseWhile,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "enable gathering",
         .type = enableGathering,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "dravin close",
         .type = dravinClose,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "dravin restore",
         .type = dravinRestore,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "browse to",
         .type = browseTo,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "dos",
         .type = dos,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "runhidden",
         .type = runhidden,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "waithidden",
         .type = waithidden,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "rundetached",
         .type = rundetached,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "waitdetached",
         .type = waitdetached,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "run",
         .type = runCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "wait",
         .type = waitCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "override",
         .type = overrideCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {8, 2, 531, 0}},
        {.keyword = "script",
         .type = script,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "open",
         .type = openCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "download now as",
         .type = downloadNowAs,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "download as",
         .type = downloadAs,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "download",
         .type = download,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "appendfile",
         .type = appendfile,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "unsubscribe",
         .type = unsubscribe,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "//",
         .type = comment,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "site force evaluation",
         .type = siteForceEvaluation,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "site gather schedule publisher",
         .type = siteGatherSchedulePublisher,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "site gather schedule manual",
         .type = siteGatherScheduleManual,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "site gather schedule disable",
         .type = siteGatherScheduleDisable,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "site gather schedule seconds",
         .type = siteGatherScheduleSeconds,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "continue if",
         .type = continueIf,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "set clock",
         .type = setClock,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "restart",
         .type = restart,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "shutdown",
         .type = shutdownCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "action lock until",
         .type = actionLockUntil,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "action lock indefinite",
         .type = actionLockIndefinite,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "action log command",
         .type = actionLog,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {8, 2, 474, 0}},
        {.keyword = "action log all",
         .type = actionLogAll,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {8, 2, 474, 0}},
        {.keyword = "action unlock",
         .type = actionUnlock,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "action requires restart",
         .type = actionRequiresRestart,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "action may require restart",
         .type = actionMayRequireRestart,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "action requires login",
         .type = actionRequiresLogin,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "action parameter query",
         .type = actionParameterQuery,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "setting delete",
         .type = settingDelete,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "setting",
         .type = setting,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "administrator add",
         .type = administratorAdd,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "administrator delete",
         .type = administratorDelete,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "administrative rights enable",
         .type = administrativeRightsEnable,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "administrative rights disable",
         .type = administrativeRightsDisable,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "subscribe",
         .type = subscribe,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "relay select",
         .type = relaySelect,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "archive now",
         .type = archiveNow,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "extract",
         .type = extract,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {0, 0, 0, 0}},
        {.keyword = "utility",
         .type = utility,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "if",
         .type = ifCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "elseif",
         .type = elseifCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "else",
         .type = elseCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "endif",
         .type = endifCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "parameter",
         .type = parameter,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "createfile until",
         .type = createfileUntil,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "prefetch",
         .type = prefetch,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "custom site subscribe",
         .type = customSiteSubscribe,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "custom site unsubscribe",
         .type = customSiteUnsubscribe,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "action uses wow64 redirection",
         .type = actionUsesWow64Redirection,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "action launch preference low-priority",
         .type = actionLaunchPreferenceLowPriority,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "action launch preference normal-priority",
         .type = actionLaunchPreferenceNormalPriority,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {6, 0, 0, 0}},
        {.keyword = "action uses file encoding",
         .type = actionUsesFileEncoding,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {9, 5, 5, 0}},
        {.keyword = "notify client",
         .type = notifyClient,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {6, 0, 14, 0}},
        {.keyword = "client certificate refresh",
         .type = clientCertificateRefresh,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {10, 0, 7, 0}},
        {.keyword = "client restart",
         .type = clientRestart,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {8, 2, 30000, 0}},
        {.keyword = "begin prefetch block",
         .type = beginPrefetchBlock,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {7, 2, 1, 72}},
        {.keyword = "add nohash prefetch item",
         .type = addNohashPrefetchItem,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {7, 2, 1, 72}},
        {.keyword = "add prefetch item",
         .type = addPrefetchItem,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {7, 2, 1, 72}},
        {.keyword = "collect prefetch items",
         .type = collectPrefetchItems,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {7, 2, 1, 72}},
        {.keyword = "execute prefetch plug-in",
         .type = executePrefetchPlugIn,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {7, 2, 1, 72}},
        {.keyword = "end prefetch block",
         .type = endPrefetchBlock,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {7, 2, 1, 72}},
        {.keyword = "exit",
         .type = exitCommand,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {8, 0, 0, 0}},
        {.keyword = "quarantine",
         .type = quarantine,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {9, 5, 5, 0}},
        {.keyword = "reset a2a agent",
         .type = resetA2aAgent,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {9, 5, 5, 0}},
        {.keyword = "agent interface",
         .type = agentInterface,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {9, 5, 5, 0}},
        {.keyword = "binary name delete",
         .type = binaryNameDelete,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {9, 5, 5, 0}},
        {.keyword = "binary name copy",
         .type = binaryNameCopy,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {9, 5, 5, 0}},
        {.keyword = "binary name move",
         .type = binaryNameMove,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {9, 5, 5, 0}},
        {.keyword = "binary name folder create",
         .type = binaryNameFolderCreate,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {9, 5, 5, 0}},
        {.keyword = "binary name folder delete",
         .type = binaryNameFolderDelete,
         .enabled = 1,
         .allowedInSiteLockedMode = 0,
         .minimumVersion = {9, 5, 5, 0}},
        {.keyword = "plugin store",
         .type = pluginStore,
         .enabled = 1,
         .allowedInSiteLockedMode = 1,
         .minimumVersion = {10, 0, 0, 0}},
    }};

WinVersion ActionShellParser::CommandTable::MinimumVersion() const {
    return WinVersion::FromParts(
        {minimumVersion[0], minimumVersion[1], minimumVersion[2], minimumVersion[3]});
}

void BlockList::Push(const BlockItem& item) {
    try {
        items.push_back(item);
    } catch (const std::bad_alloc&) {
        // The block-control command still counts as done.
    }
}

const ActionShellParser::CommandTable* ActionShellParser::FindCommand(std::string_view text) const {
    for (const CommandTable& row : commandTable)
        if (row.enabled != 0 && StartsWithIgnoringCase(text, row.keyword)) return &row;
    return nullptr;
}

bool ActionShellParser::EvaluateCondition(const std::string&) {
    return true;
}

void ActionShellParser::EvaluateRelevanceAsString(std::string_view, std::string&) {}

bool ActionShellParser::NeedToDownloadFiles(DownloadList&, std::int32_t) {
    return true;
}

void ActionShellParser::Reset() {
    ResetParser();
}

void ActionShellParser::ResetParser() {
    downloadCommandCount = 0;
    lineNumber = 0;
    commandType = 0;
    commandKeyword = {};
    hasPrefetchBlock = false;
    insidePrefetchBlock = false;
    sawNonComment = false;
    blocks.Clear();
}

bool ActionShellParser::GetCommand(std::string_view& script) {
    commandType = 0;
    if (script.empty()) return false;
    ++lineNumber;
    script = SkipAsciiWhiteSpace(script);
    const CommandTable* row = FindCommand(script);
    const std::size_t length = LineLength(script);
    if (row == nullptr) {
        std::string_view line = script.substr(0, length);
        if (!line.empty() && line.back() == '\0') line.remove_suffix(1);
        commandArgument.assign(line);
        script = SkipAsciiWhiteSpace(script.substr(length));
        throw UnknownCommand(lineNumber);
    }
    commandType = row->type;
    commandKeyword = row->keyword;
    std::string_view argument = script.substr(row->keyword.size(), length - row->keyword.size());
    if (!argument.empty() && argument.front() == ' ') argument.remove_prefix(1);
    commandArgument.assign(argument);
    const WinVersion minimum = row->MinimumVersion();
    if (requiredVersion < minimum) requiredVersion = minimum;
    std::string_view rest = script.substr(length);
    if (row->type == createfileUntil) {
        // The body keeps its blank lines and indentation: only the one line break goes.
        if (rest.starts_with("\r\n"))
            rest.remove_prefix(2);
        else if (!rest.empty())
            rest.remove_prefix(1);
        script = rest;
        return true;
    }
    script = SkipAsciiWhiteSpace(rest);
    return true;
}

bool ActionShellParser::GetCommand(std::string& script) {
    CopyBackInScope scope(script);
    return GetCommand(scope.View());
}

bool ActionShellParser::GetLine(std::string_view& script, std::string& line) {
    if (script.empty()) return false;
    ++lineNumber;
    const std::size_t length = LineLength(script);
    line.assign(script.substr(0, length));
    std::string_view rest = script.substr(length);
    if (rest.starts_with("\r\n") || rest.starts_with("\n\r"))
        rest.remove_prefix(2);
    else if (!rest.empty())
        rest.remove_prefix(1);
    script = rest;
    return true;
}

bool ActionShellParser::ContainsRelevance() const {
    const std::string_view text = commandArgument;
    const std::size_t n = text.size();
    if (n < 2) return false;
    bool found = false;
    std::size_t at = 0;
    // A "{" in the last position never opens a substitution.
    while (at < n - 1) {
        if (text[at++] != '{') continue;
        if (text[at] == '{') {
            ++at;
            continue;
        }
        bool closed = false;
        while (at < n) {
            if (text[at] != '}') {
                ++at;
                continue;
            }
            // "}}" is a brace inside the expression, unless at most one byte follows the first.
            if (at + 2 < n && text[at + 1] == '}') {
                at += 2;
                continue;
            }
            closed = true;
            ++at;
            break;
        }
        if (!closed) throw RelevanceSubstitutionSyntaxError(lineNumber);
        found = true;
    }
    return found;
}

void ActionShellParser::SkipCreateFile(std::string_view& script, std::uint16_t& lineCount) {
    const std::string_view delimiter = argParser.GetFirstArg(commandArgument, true);
    if (delimiter.empty()) throw MissingCreateFileDelimiter(lineNumber);
    std::string line;
    while (GetLine(script, line)) {
        ++lineCount;
        if (line.find(delimiter) != std::string::npos) return;
    }
    throw MissingCreateFileEndDelimiter(lineNumber);
}

void ActionShellParser::SkipOverride(std::string_view& script, std::uint16_t& lineCount) {
    const std::string_view delimiter = argParser.GetFirstArg(commandArgument, true);
    if (delimiter.empty()) throw MissingOverrideDelimiter(lineNumber);
    CommandType overridden = 0;
    if (!KeywordToCommandType(delimiter, overridden) ||
        (overridden != Overrides::cRunCommandType && overridden != Overrides::cWaitCommandType))
        throw UnknownOverrideCommand(lineNumber);
    std::string line;
    while (GetLine(script, line)) {
        ++lineCount;
        if (Overrides::EndOverrideBlock(TrimAsciiWhiteSpace(line), delimiter)) return;
    }
    throw MissingOverrideCommandTerminator(lineNumber);
}

bool ActionShellParser::ApplyBlockCommand(bool assumeTrue) {
    switch (commandType) {
    case ifCommand: {
        const bool condition =
            blocks.InTrueBlock() && (assumeTrue || EvaluateCondition(commandArgument));
        blocks.Push({condition, condition, false});
        return true;
    }
    case elseifCommand: {
        if (blocks.IsEmpty()) throw ElseifWithoutIf(lineNumber);
        if (blocks.ProcessedElse()) throw ElseifAfterElse(lineNumber);
        if (blocks.Consumed()) {
            blocks.Pop();
            blocks.Push({false, true, false});
            return true;
        }
        // Evaluated against the enclosing branch before the stack changes, so that a condition
        // that fails leaves it as it was.
        const bool condition =
            blocks.EnclosingInTrueBlock() && (assumeTrue || EvaluateCondition(commandArgument));
        blocks.Pop();
        blocks.Push({condition, condition, false});
        return true;
    }
    case elseCommand: {
        if (blocks.IsEmpty()) throw ElseWithoutIf(lineNumber);
        if (blocks.ProcessedElse()) throw ElseAfterElse(lineNumber);
        const BlockItem item{!blocks.Consumed() && blocks.EnclosingInTrueBlock(), true, true};
        blocks.Pop();
        blocks.Push(item);
        return true;
    }
    case endifCommand:
        if (blocks.IsEmpty()) throw EndifWithoutIf(lineNumber);
        blocks.Pop();
        return true;
    default:
        return false;
    }
}

void ActionShellParser::CheckPlacement(bool hadNonComment, bool& isPrefetchDownload,
                                       bool& isSubstitutedPrefetchItem) {
    switch (commandType) {
    case ifCommand:
    case elseifCommand:
    case elseCommand:
    case endifCommand:
    case comment:
    case actionParameterQuery:
    case parameter:
        return;
    case prefetch:
        if (hasPrefetchBlock) {
            if (insidePrefetchBlock) throw InvalidInsidePrefetchBlock(lineNumber);
            throw InvalidOutsidePrefetchBlock(lineNumber);
        }
        isPrefetchDownload = true;
        return;
    case downloadAs:
        if (insidePrefetchBlock) throw InvalidInsidePrefetchBlock(lineNumber);
        if (hasPrefetchBlock) throw InvalidOutsidePrefetchBlock(lineNumber);
        if (ContainsRelevance()) throw RelevanceSubstitutionNotAllowed(lineNumber);
        isPrefetchDownload = true;
        return;
    case download: {
        if (insidePrefetchBlock) throw InvalidInsidePrefetchBlock(lineNumber);
        isPrefetchDownload = true;
        ArgParser options;
        for (std::string_view word = options.GetFirstArg(commandArgument);
             word == "save" || word == "open" || word == "now"; word = options.GetNextArg())
            if (word == "now") isPrefetchDownload = false;
        if (!isPrefetchDownload) return;
        if (hasPrefetchBlock) throw InvalidOutsidePrefetchBlock(lineNumber);
        if (ContainsRelevance()) throw RelevanceSubstitutionNotAllowed(lineNumber);
        return;
    }
    case beginPrefetchBlock:
        if (hasPrefetchBlock || insidePrefetchBlock) throw MultiplePrefetchBlocks(lineNumber);
        if (hadNonComment) throw InvalidPrefetchBlockLocation(lineNumber);
        hasPrefetchBlock = true;
        insidePrefetchBlock = true;
        return;
    case endPrefetchBlock:
        if (!insidePrefetchBlock) throw MissingBeginPrefetchBlock(lineNumber);
        insidePrefetchBlock = false;
        return;
    case collectPrefetchItems:
    case executePrefetchPlugIn:
        if (!insidePrefetchBlock) throw InvalidOutsidePrefetchBlock(lineNumber);
        return;
    case addNohashPrefetchItem:
        if (!insidePrefetchBlock) throw InvalidOutsidePrefetchBlock(lineNumber);
        if (ContainsRelevance()) throw RelevanceSubstitutionNotAllowed(lineNumber);
        isPrefetchDownload = true;
        return;
    case addPrefetchItem:
        if (!insidePrefetchBlock) throw InvalidOutsidePrefetchBlock(lineNumber);
        if (ContainsRelevance())
            isSubstitutedPrefetchItem = true;
        else
            isPrefetchDownload = true;
        return;
    default:
        if (insidePrefetchBlock) throw InvalidInsidePrefetchBlock(lineNumber);
        return;
    }
}

bool ActionShellParser::ProcessBlockControl(std::string_view& script, std::uint16_t& lineCount,
                                            bool& isPrefetchDownload,
                                            bool& isSubstitutedPrefetchItem, bool assumeTrue) {
    isPrefetchDownload = false;
    isSubstitutedPrefetchItem = false;
    const bool hadNonComment = sawNonComment;
    if (commandType != comment) sawNonComment = true;
    // The placement rules hold in false branches too.
    CheckPlacement(hadNonComment, isPrefetchDownload, isSubstitutedPrefetchItem);
    if (ApplyBlockCommand(assumeTrue)) return true;
    if (blocks.InTrueBlock()) return false;
    if (commandType == createfileUntil) SkipCreateFile(script, lineCount);
    if (commandType == overrideCommand) SkipOverride(script, lineCount);
    return true;
}

bool ActionShellParser::ProcessBlockControl(std::string& script, std::uint16_t& lineCount,
                                            bool& isPrefetchDownload,
                                            bool& isSubstitutedPrefetchItem, bool assumeTrue) {
    CopyBackInScope scope(script);
    return ProcessBlockControl(scope.View(), lineCount, isPrefetchDownload,
                               isSubstitutedPrefetchItem, assumeTrue);
}

std::string_view ActionShellParser::GetCommandName() const {
    for (const CommandTable& row : commandTable)
        if (row.type == commandType) return row.keyword;
    return "unknown";
}

bool ActionShellParser::CommandName(CommandType type, std::string& name) {
    for (const CommandTable& row : commandTable) {
        if (row.type != type) continue;
        name.assign(row.keyword);
        return true;
    }
    return false;
}

bool ActionShellParser::KeywordToCommandType(std::string_view keyword, CommandType& type) {
    for (const CommandTable& row : commandTable) {
        if (!Ascii::EqualIgnoringCase(ConstData(keyword), ConstData(row.keyword))) continue;
        type = row.type;
        return true;
    }
    return false;
}

unsigned long ActionShellParser::GetNumberOfActionLines(std::string_view script) {
    ActionShellParser parser;
    std::uint16_t bodyLines = 0;
    while (parser.GetCommand(script)) {
        if (parser.commandType == createfileUntil) parser.SkipCreateFile(script, bodyLines);
        if (parser.commandType == overrideCommand) parser.SkipOverride(script, bodyLines);
    }
    return parser.lineNumber;
}

void ActionShellParser::BuildCommandLineList(std::string_view script,
                                             std::vector<std::string>& lines,
                                             const UnknownCommandBehavior& behavior) {
    ActionShellParser parser;
    for (;;) {
        const std::string_view before = script;
        try {
            if (!parser.GetCommand(script)) return;
        } catch (const UnknownCommand&) {
            if (!behavior.CommandCanBeIgnored(before)) throw;
            lines.emplace_back(
                TrimAsciiWhiteSpace(before.substr(0, before.size() - script.size())));
            continue;
        }
        lines.emplace_back(TrimAsciiWhiteSpace(before.substr(0, before.size() - script.size())));
        std::string line;
        if (parser.commandType == createfileUntil) {
            const std::string_view delimiter =
                parser.argParser.GetFirstArg(parser.commandArgument, true);
            if (delimiter.empty() || script.find(delimiter) == std::string_view::npos)
                throw MissingCreateFileDelimiter(parser.lineNumber);
            while (parser.GetLine(script, line)) {
                lines.push_back(line);
                if (line.find(delimiter) != std::string::npos) break;
            }
        } else if (parser.commandType == overrideCommand) {
            const std::string_view delimiter =
                parser.argParser.GetFirstArg(parser.commandArgument, true);
            if (delimiter.empty()) throw MissingOverrideDelimiter(parser.lineNumber);
            CommandType overridden = 0;
            if (!KeywordToCommandType(delimiter, overridden) ||
                (overridden != Overrides::cRunCommandType &&
                 overridden != Overrides::cWaitCommandType))
                throw UnknownOverrideCommand(parser.lineNumber);
            bool ended = false;
            while (!ended && parser.GetLine(script, line)) {
                lines.push_back(line);
                ended = Overrides::EndOverrideBlock(TrimAsciiWhiteSpace(line), delimiter);
            }
            if (!ended) throw MissingOverrideCommandTerminator(parser.lineNumber);
        }
    }
}
