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

// The command types the readers treat themselves.
namespace ActionCommandTypes {
inline constexpr ActionShellParser::CommandType download = 17;
inline constexpr ActionShellParser::CommandType continueIf = 25;
inline constexpr ActionShellParser::CommandType comment = 26;
inline constexpr ActionShellParser::CommandType actionParameterQuery = 36;
inline constexpr ActionShellParser::CommandType downloadAs = 49;
inline constexpr ActionShellParser::CommandType ifCommand = 51;
inline constexpr ActionShellParser::CommandType elseifCommand = 52;
inline constexpr ActionShellParser::CommandType elseCommand = 53;
inline constexpr ActionShellParser::CommandType endifCommand = 54;
inline constexpr ActionShellParser::CommandType parameter = 55;
inline constexpr ActionShellParser::CommandType createfileUntil = 56;
inline constexpr ActionShellParser::CommandType prefetch = 57;
inline constexpr ActionShellParser::CommandType beginPrefetchBlock = 69;
inline constexpr ActionShellParser::CommandType addNohashPrefetchItem = 70;
inline constexpr ActionShellParser::CommandType addPrefetchItem = 71;
inline constexpr ActionShellParser::CommandType endPrefetchBlock = 72;
inline constexpr ActionShellParser::CommandType collectPrefetchItems = 73;
inline constexpr ActionShellParser::CommandType executePrefetchPlugIn = 74;
inline constexpr ActionShellParser::CommandType overrideCommand = 78;
} // namespace ActionCommandTypes
