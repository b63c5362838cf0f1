// The start of a user-interface process: everything the child needs is made before the fork
// (the program path, the arguments, the environment, the groups), because the forked child of a
// threaded agent may only call functions that are safe in a signal handler. The child connects
// its standard input and output to the two pipes, closes every other descriptor above standard
// error, takes the session user's identity when the agent runs as root, and replaces itself
// with the program. A failure in the child is written as text into the pipe from the child,
// after which the child waits 30 seconds and exits with status 255.
#pragma once

#include "agent/ui/channel/IOChannelStatus.h"

#include <sys/types.h>

#include <string>
#include <vector>

struct UIProcessPlan {
    // The program, and its arguments from argument 0 on; local 8-bit text.
    std::string path;
    std::vector<std::string> arguments;
    // "NAME=value" entries, the whole environment of the child.
    std::vector<std::string> environment;
    // Set when the agent runs as root: the child takes these groups, group and user.
    bool switchIdentity = false;
    uid_t user = 0;
    gid_t group = 0;
    std::vector<gid_t> groups;
};

struct UIProcessLaunch {
    // started, or the failure: toChildPipeFailed, fromChildPipeFailed, childProcessFailed,
    // toChildReadCloseFailed, fromChildWriteCloseFailed.
    IOChannelStatusCode code = IOChannelStatusCode::started;
    int error = 0;
    // Whether the child was created (also for the two failures that follow the fork).
    bool childExists = false;
    pid_t pid = -1;
    // The agent's ends: the pipe from the child, and the pipe to the child. Both are
    // close-on-exec, so that no other program the agent starts holds them.
    int readDescriptor = -1;
    int writeDescriptor = -1;
};

// The child's environment: the entries of `environment` (a null-terminated list, as environ is)
// that begin with "LANG" or "LC_", in their order, then DISPLAY, XAUTHORITY and
// XAUTHLOCALHOSTNAME with the values given.
std::vector<std::string> UIProcessEnvironment(const char* const* environment,
                                              const std::string& display,
                                              const std::string& xauthority,
                                              const std::string& localHostName);

// Creates the two pipes and the child. On success the agent holds only its own two ends; on a
// failure every end it made is closed again. A refused identity ends the child with "Child
// setgroups failed", "Child setgid failed" or "Child setuid failed".
UIProcessLaunch LaunchUIProcess(const UIProcessPlan& plan);

// The child's report of a failure: the text, " (", the error number, ")" and a line feed on
// `descriptor`, which is then closed; then 30 seconds of sleep and exit status 255. Safe in a
// forked child.
[[noreturn]] void ChildErrorExit(const char* message, int descriptor, int error);
