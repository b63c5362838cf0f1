// RestartLine: the restart or shutdown that an action's "post-action-shutdown" line asks for.
#pragma once

#include "agent/actions/script/ActionShellParser.h"

#include <cstdint>
#include <string_view>

// The longest delay a restart or shutdown line can ask for, in seconds.
inline constexpr std::uint32_t cMaximumRestartDelaySeconds = 2147483647u;

// Reads `line` as one action command. For `restart` (28) or `shutdown` (29): `type` becomes it
// and, when the command has a first argument that is a decimal number, `delaySeconds` takes it
// (capped at cMaximumRestartDelaySeconds) and `hasDelay` is set. Any other line, and an argument
// that is not a number, leave what they do not set as it was.
void GetRestartTypeAndDelay(std::string_view line, ActionShellParser::CommandType& type,
                            std::uint32_t& delaySeconds, bool& hasDelay);
