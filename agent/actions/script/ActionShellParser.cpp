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
        {"delete", 1, 1, 0, {0, 0, 0, 0}},
        {"copy", 2, 1, 0, {0, 0, 0, 0}},
        {"move", 3, 1, 0, {0, 0, 0, 0}},
        {"folder create", 76, 1, 0, {7, 2, 1, 410}},
        {"folder delete", 77, 1, 0, {7, 2, 1, 410}},
        {"regset64", 63, 1, 0, {6, 0, 0, 0}},
        {"regdelete64", 64, 1, 0, {6, 0, 0, 0}},
        {"regkeydelete64", 93, 1, 0, {9, 5, 12, 0}},
        {"regkeydelete", 92, 1, 0, {9, 5, 12, 0}},
        {"script64", 65, 1, 0, {6, 0, 0, 0}},
        {"regset", 4, 1, 0, {0, 0, 0, 0}},
        {"regdelete", 5, 1, 0, {0, 0, 0, 0}},
        {"dravin delete", 6, 1, 0, {0, 0, 0, 0}},
        {"pause while", 8, 1, 0, {0, 0, 0, 0}},
        {"enable gathering", 7, 1, 0, {0, 0, 0, 0}},
        {"dravin close", 9, 1, 0, {0, 0, 0, 0}},
        {"dravin restore", 10, 1, 0, {0, 0, 0, 0}},
        {"browse to", 11, 1, 0, {0, 0, 0, 0}},
        {"dos", 12, 1, 0, {0, 0, 0, 0}},
        {"runhidden", 60, 1, 0, {6, 0, 0, 0}},
        {"waithidden", 61, 1, 0, {6, 0, 0, 0}},
        {"rundetached", 43, 1, 0, {0, 0, 0, 0}},
        {"waitdetached", 44, 1, 0, {0, 0, 0, 0}},
        {"run", 13, 1, 0, {0, 0, 0, 0}},
        {"wait", 14, 1, 0, {0, 0, 0, 0}},
        {"override", 78, 1, 0, {8, 2, 531, 0}},
        {"script", 15, 1, 0, {0, 0, 0, 0}},
        {"open", 16, 1, 0, {0, 0, 0, 0}},
        {"download now as", 50, 1, 0, {6, 0, 0, 0}},
        {"download as", 49, 1, 0, {6, 0, 0, 0}},
        {"download", 17, 1, 0, {0, 0, 0, 0}},
        {"appendfile", 18, 1, 0, {0, 0, 0, 0}},
        {"unsubscribe", 19, 1, 1, {0, 0, 0, 0}},
        {"//", 26, 1, 1, {0, 0, 0, 0}},
        {"site force evaluation", 20, 1, 0, {0, 0, 0, 0}},
        {"site gather schedule publisher", 21, 1, 0, {0, 0, 0, 0}},
        {"site gather schedule manual", 22, 1, 0, {0, 0, 0, 0}},
        {"site gather schedule disable", 23, 1, 0, {0, 0, 0, 0}},
        {"site gather schedule seconds", 24, 1, 0, {0, 0, 0, 0}},
        {"continue if", 25, 1, 1, {0, 0, 0, 0}},
        {"set clock", 27, 1, 1, {0, 0, 0, 0}},
        {"restart", 28, 1, 0, {0, 0, 0, 0}},
        {"shutdown", 29, 1, 0, {0, 0, 0, 0}},
        {"action lock until", 32, 1, 1, {0, 0, 0, 0}},
        {"action lock indefinite", 30, 1, 1, {0, 0, 0, 0}},
        {"action log command", 79, 1, 1, {8, 2, 474, 0}},
        {"action log all", 80, 1, 1, {8, 2, 474, 0}},
        {"action unlock", 31, 1, 1, {0, 0, 0, 0}},
        {"action requires restart", 33, 1, 1, {0, 0, 0, 0}},
        {"action may require restart", 34, 1, 1, {0, 0, 0, 0}},
        {"action requires login", 35, 1, 1, {0, 0, 0, 0}},
        {"action parameter query", 36, 1, 1, {0, 0, 0, 0}},
        {"setting delete", 38, 1, 1, {0, 0, 0, 0}},
        {"setting", 37, 1, 1, {0, 0, 0, 0}},
        {"administrator add", 39, 1, 1, {0, 0, 0, 0}},
        {"administrator delete", 40, 1, 1, {0, 0, 0, 0}},
        {"administrative rights enable", 41, 1, 1, {0, 0, 0, 0}},
        {"administrative rights disable", 42, 1, 1, {0, 0, 0, 0}},
        {"subscribe", 96, 1, 1, {0, 0, 0, 0}},
        {"relay select", 45, 1, 1, {0, 0, 0, 0}},
        {"archive now", 46, 1, 0, {0, 0, 0, 0}},
        {"extract", 47, 1, 0, {0, 0, 0, 0}},
        {"utility", 48, 1, 0, {6, 0, 0, 0}},
        {"if", 51, 1, 1, {6, 0, 0, 0}},
        {"elseif", 52, 1, 1, {6, 0, 0, 0}},
        {"else", 53, 1, 1, {6, 0, 0, 0}},
        {"endif", 54, 1, 1, {6, 0, 0, 0}},
        {"parameter", 55, 1, 1, {6, 0, 0, 0}},
        {"createfile until", 56, 1, 0, {6, 0, 0, 0}},
        {"prefetch", 57, 1, 0, {6, 0, 0, 0}},
        {"custom site subscribe", 58, 1, 1, {6, 0, 0, 0}},
        {"custom site unsubscribe", 59, 1, 1, {6, 0, 0, 0}},
        {"action uses wow64 redirection", 62, 1, 1, {6, 0, 0, 0}},
        {"action launch preference low-priority", 66, 1, 0, {6, 0, 0, 0}},
        {"action launch preference normal-priority", 67, 1, 0, {6, 0, 0, 0}},
        {"action uses file encoding", 83, 1, 1, {9, 5, 5, 0}},
        {"notify client", 68, 1, 1, {6, 0, 14, 0}},
        {"client certificate refresh", 95, 1, 1, {10, 0, 7, 0}},
        {"client restart", 82, 1, 0, {8, 2, 30000, 0}},
        {"begin prefetch block", 69, 1, 0, {7, 2, 1, 72}},
        {"add nohash prefetch item", 70, 1, 0, {7, 2, 1, 72}},
        {"add prefetch item", 71, 1, 0, {7, 2, 1, 72}},
        {"collect prefetch items", 73, 1, 0, {7, 2, 1, 72}},
        {"execute prefetch plug-in", 74, 1, 0, {7, 2, 1, 72}},
        {"end prefetch block", 72, 1, 0, {7, 2, 1, 72}},
        {"exit", 75, 1, 1, {8, 0, 0, 0}},
        {"quarantine", 84, 1, 0, {9, 5, 5, 0}},
        {"reset a2a agent", 86, 1, 0, {9, 5, 5, 0}},
        {"agent interface", 85, 1, 0, {9, 5, 5, 0}},
        {"binary name delete", 87, 1, 0, {9, 5, 5, 0}},
        {"binary name copy", 88, 1, 0, {9, 5, 5, 0}},
        {"binary name move", 89, 1, 0, {9, 5, 5, 0}},
        {"binary name folder create", 90, 1, 0, {9, 5, 5, 0}},
        {"binary name folder delete", 91, 1, 0, {9, 5, 5, 0}},
        {"plugin store", 94, 1, 1, {10, 0, 0, 0}},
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
