// Recognition of the one-shot commands and the commands that only control the running agent.
// Names are compared exactly and case-sensitively, in the order of the table.
#include "agent/commands/ClientCommands.h"

#include "agent/main/service/ClientService.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

struct ClientCommandEntry {
    const char* name;
    ClientCommand run;
};

const ClientCommandEntry cClientCommands[] = {
    {"-restart", &RestartCommand},
};

const ClientCommandEntry* FindCommand(const char* argument) {
    for (const ClientCommandEntry& command : cClientCommands)
        if (std::strcmp(argument, command.name) == 0) return &command;
    return nullptr;
}

void RunReportingErrors(const ClientCommandEntry& command, int operandCount, char** operands,
                        int& exitCode) {
    try {
        command.run(operandCount, operands, exitCode);
    } catch (const std::exception& error) {
        std::printf("Error: %s\n", error.what());
        exitCode = -1;
    } catch (...) {
        std::printf("Error: (unrepresentable error)\n");
        exitCode = -1;
    }
    std::fflush(stdout);
}

} // namespace

bool ProcessClientCommands(int argc, char** argv, int& exitCode) {
    exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        const ClientCommandEntry* command = FindCommand(argv[i]);
        if (!command) continue;
        RunReportingErrors(*command, argc - i - 1, argv + i + 1, exitCode);
        return true;
    }
    return false;
}

void RestartCommand(int, char**, int& exitCode) {
    exitCode = -1;
    bool running = false;
    if (!ClientIsRunning(running) || !running) return;
    if (!StopClient()) {
        exitCode = -2;
        return;
    }
    StartClient();
    exitCode = -3;
}
