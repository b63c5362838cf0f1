// The agent's one-shot commands: an argument that names a command makes the process run it and
// exit with its code instead of starting the service. The arguments after the command's name are
// its operands, whatever they look like; arguments before it that name no command are skipped.
#pragma once

#include <string>

// What runs one command: its operands (the arguments after its name, still in the process's
// argument area) and the exit code, 0 on entry.
using ClientCommand = void (*)(int operandCount, char** operands, int& exitCode);

// Sets `exitCode` to 0, finds the first argument after the program name that names a command and
// runs it; true when a command was found (the process then exits with `exitCode`), false when
// none was. An error raised inside a command prints "Error: <what>" and gives -1.
bool ProcessClientCommands(int argc, char** argv, int& exitCode);

// The usage lines of the commands, in the order of their table, each "       ZELClient " and the
// command with its operands, and a line feed.
std::string ClientCommandsUsage();

// The largest settings document "-setSettings" reads, in bytes.
inline constexpr unsigned long long cMaximumSettingsDocument = 1024 * 1024;

// "-update-certificate" and "-register": exit code -1 (a successful run ends in the start of the
// agent, which replaces the process). One operand is the relay and the password is asked for
// without echo; with two or more the first is the password, which is overwritten in the argument
// area at once, and the second the relay.
void UpdateCertificateCommand(int operandCount, char** operands, int& exitCode);
void RegisterCommand(int operandCount, char** operands, int& exitCode);
// "-setSettings <file>": writes the client and global settings of a JSON document while no agent
// runs: 0 on success; -1 an agent runs, -2 no file operand, -3 the document does not parse (or
// is larger than cMaximumSettingsDocument, which the message says), -4 no such file, -5 / -6 a
// client / global write failed, -7 an empty name or a value not valid for its setting. Every
// entry is checked before any is written, and all are written in one rewrite of the settings
// file or none is. Messages show a setting's name by its first 64 characters.
void SetSettingsCommand(int operandCount, char** operands, int& exitCode);
// "-encrypt [text [file]]": prints (or writes to the file) the text encrypted with the
// masthead-derived key; errors are printed and the exit code stays 0. The key comes from public
// masthead data, so the text only keeps a password from casual sight, as the usage says.
void EncryptCommand(int operandCount, char** operands, int& exitCode);
// "-restart": stops the running agent and starts it again. -1 when no agent runs or that cannot
// be told (nothing is printed), -2 when it could not be stopped, -3 when every way to start it
// failed; a start that succeeds replaces the process and never returns.
void RestartCommand(int operandCount, char** operands, int& exitCode);
