// The agent's one-shot commands: an argument that names a command makes the process run it and
// exit with its code instead of starting the service. The arguments after the command's name are
// its operands, whatever they look like; arguments before it that name no command are skipped.
#pragma once

// What runs one command: its operands (the arguments after its name, still in the process's
// argument area) and the exit code, 0 on entry.
using ClientCommand = void (*)(int operandCount, char** operands, int& exitCode);

// Sets `exitCode` to 0, finds the first argument after the program name that names a command and
// runs it; true when a command was found (the process then exits with `exitCode`), false when
// none was. An error raised inside a command prints "Error: <what>" and gives -1.
bool ProcessClientCommands(int argc, char** argv, int& exitCode);

// "-restart": stops the running agent and starts it again. -1 when no agent runs or that cannot
// be told (nothing is printed), -2 when it could not be stopped, -3 when every way to start it
// failed; a start that succeeds replaces the process and never returns.
void RestartCommand(int operandCount, char** operands, int& exitCode);
