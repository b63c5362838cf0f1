// UnixPlatform::Shutdown: restarts or powers off the computer through its shutdown program,
// "/usr/sbin/shutdown" below the platform root, started with an argument vector and no shell, so
// that nothing in the message can change what runs. The grace period is whole minutes there, the
// seconds asked for rounded up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace UnixPlatform {

// The shutdown program's path below the platform root.
std::string ShutdownProgram();

// The arguments after the program: "-r" to restart or "-P" to power off, "+" and the grace period
// in minutes (`graceSeconds` / 60 rounded up), then `message` as one argument.
std::vector<std::string> ShutdownArguments(bool restart, std::uint32_t graceSeconds,
                                           const std::string& message);

// Runs the shutdown program with ShutdownArguments, its input from /dev/null, and waits for it.
// The program's exit code; -1 when it could not be started or did not end normally.
int Shutdown(bool restart, std::uint32_t graceSeconds, const std::string& message);

} // namespace UnixPlatform
