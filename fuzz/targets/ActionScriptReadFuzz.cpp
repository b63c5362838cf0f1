// Fuzz target: arbitrary bytes as an action script, read command by command with block control
// (conditions taken as true), block bodies skipped, raw lines, the brace check, the line count,
// the command line lists and the site-locked filter. Every failure is an ActionSyntaxError; each
// command read consumes part of the script, so no reading loop can hang.
#include "agent/actions/script/ActionShellCommand.h"
#include "agent/actions/script/ActionShellParser.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void ReadCommands(std::string_view script) {
    ActionShellParser parser;
    std::uint16_t lineCount = 0;
    while (!script.empty()) {
        const std::size_t before = script.size();
        try {
            if (!parser.GetCommand(script)) break;
            Fuzz::Require(parser.FindCommand(parser.commandKeyword) != nullptr);
            Fuzz::Require(parser.GetCommandName() == parser.commandKeyword);
            parser.ContainsRelevance();
            bool prefetch = false, substituted = false;
            parser.ProcessBlockControl(script, lineCount, prefetch, substituted, true);
            Fuzz::Require(!(prefetch && substituted));
            if (parser.commandType == ActionCommandTypes::createfileUntil)
                parser.SkipCreateFile(script, lineCount);
            if (parser.commandType == ActionCommandTypes::overrideCommand)
                parser.SkipOverride(script, lineCount);
        } catch (const ActionSyntaxError&) {
        }
        Fuzz::Require(script.size() < before);
    }
}

void ReadLines(std::string_view script) {
    ActionShellParser parser;
    std::string line;
    while (!script.empty()) {
        const std::size_t before = script.size();
        Fuzz::Require(parser.GetLine(script, line));
        Fuzz::Require(line.size() <= before && script.size() < before);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    ReadCommands(script);
    ReadLines(script);
    try {
        ActionShellParser::GetNumberOfActionLines(script);
    } catch (const ActionSyntaxError&) {
    }
    for (const UnknownCommandBehavior& behavior :
         {UnknownCommandBehavior::IgnoreUnknownCommands(),
          UnknownCommandBehavior::ThrowOnUnknownCommands()}) {
        std::vector<std::string> lines;
        try {
            ActionShellParser::BuildCommandLineList(script, lines, behavior);
        } catch (const ActionSyntaxError&) {
        }
        for (const std::string& line : lines)
            Fuzz::Require(line.size() <= size);
    }
    ActionShellCommand::ShellCommandsAllowedInSiteLockedMode(script);
    return 0;
}
