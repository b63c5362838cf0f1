// Runs the one-shot commands as the program would, with "ZELClient" as the program name before
// the given arguments: the command's exit code (its low byte), or 100 when no command was named.
#pragma once

#include "agent/commands/ClientCommands.h"

#include <string>
#include <vector>

inline int RunClientCommands(const std::vector<std::string>& given) {
    std::vector<std::string> arguments{"ZELClient"};
    arguments.insert(arguments.end(), given.begin(), given.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int exitCode = 12345;
    const bool recognised =
        ProcessClientCommands(static_cast<int>(arguments.size()), argv.data(), exitCode);
    return recognised ? exitCode & 0xff : 100;
}
