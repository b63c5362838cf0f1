// Reading the restart or shutdown command of a "post-action-shutdown" line.
#include "agent/actions/manager/RestartLine.h"

#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/actions/script/ArgParser.h"

namespace {

constexpr ActionShellParser::CommandType cRestartCommand = 28;
constexpr ActionShellParser::CommandType cShutdownCommand = 29;

// The decimal number that is the whole of `text`, capped at the longest restart delay; false
// when `text` is not one.
bool ReadDelay(std::string_view text, std::uint32_t& seconds) {
    if (text.empty()) return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        // Past the cap the digits that follow only matter for being digits.
        if (value <= cMaximumRestartDelaySeconds)
            value = value * 10 + static_cast<unsigned>(c - '0');
    }
    seconds = static_cast<std::uint32_t>(
        value > cMaximumRestartDelaySeconds ? cMaximumRestartDelaySeconds : value);
    return true;
}

} // namespace

void GetRestartTypeAndDelay(std::string_view line, ActionShellParser::CommandType& type,
                            std::uint32_t& delaySeconds, bool& hasDelay) {
    ActionShellParser parser;
    parser.ResetParser();
    std::string_view rest = line;
    try {
        if (!parser.GetCommand(rest)) return;
    } catch (const ActionSyntaxError&) {
        // A line that is no command asks for no restart.
        return;
    }
    if (parser.commandType != cRestartCommand && parser.commandType != cShutdownCommand) return;
    type = parser.commandType;
    ArgParser arguments;
    const std::string_view first = arguments.GetFirstArg(parser.commandArgument);
    if (ReadDelay(first, delaySeconds)) hasDelay = true;
}
