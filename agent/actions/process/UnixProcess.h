// Starting the programs of action commands and waiting for them.
//
// CreateUnixProcess forks and executes a program as the run-as object says: in a session of its
// own for completion "job", as another user when asked, with the display variables of that user,
// with every descriptor above 2 closed, and looked up in the search path. Everything the child
// needs (program path, argument vector, environment, ids and groups) is made before the fork, so
// that the child of the threaded agent only makes async-signal-safe calls before exec. Whether
// the program could be executed comes back through a ChildExecErrorReporter.
//
// WaitForProcessThreadFunction is the body of the worker thread of "wait" and of waiting override
// blocks: it starts the program, waits for it (with an optional time-out after which the program
// is killed or abandoned, and for completion "job" until its whole session has ended) and leaves
// the outcome in the g_ variables below. WaitForScriptThreadFunction and WaitAndExecuteArgv do the
// same for an inline script of the running action, by its path, without user switch or time-out,
// into the worker_ variables. One waited command and one script at a time: the driving thread
// reads the outcome only after it has seen the thread finish.
//
// Children are waited for with WaitForChild, so that a status the agent's SIGCHLD handler reaped
// first is still found.
#pragma once

#include "agent/actions/process/ChildExecErrorReporter.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

class UnixRunAs;

// The request of one wait thread; the thread owns it (and its run-as object and argument
// vector) and releases it at its start.
struct ProcessWaitRequest {
    UnixRunAs* runAs = nullptr;
    char** argv = nullptr;
    std::uint32_t timeoutSeconds = 0; // 0: no time-out
    bool terminateOnTimeout = false;
};

// The outcome of the command wait thread: the command line of the current run or wait (set by
// the handler before the thread starts), the error and its errno, and the exit code.
extern std::string g_currentCmdLine;
// The override line of the current waiting override block, for its clean-up.
extern std::string g_logCmdLine;
extern WorkerErrorType g_workerErrorUnix;
extern int g_workerErrorNoUnix;
extern std::int32_t g_exitCode;
extern bool g_exitCodeValid;

// The outcome of the running action's script thread.
extern WorkerErrorType worker_error;
extern int worker_error_errno;
extern std::int32_t worker_exitCode;
extern bool worker_exitCodeValid;

// The width in bits in which exit codes are taken: 8, so the status byte is signed (255 is -1).
unsigned ExitCodeSize();
// The exit code of a normal exit's wait status, in ExitCodeSize bits.
std::int32_t ExitCodeOfStatus(int status);

// Clears g_workerErrorUnix, g_workerErrorNoUnix and g_exitCodeValid.
void ClearCommandWaitOutcome();

// Starts `argv` (owned: released in every case) as `runAs` says. The process id, or 0 with
// `error` and `errorNumber` set: 3 without an argument vector, 15 without a user record for a
// user switch, 4 when the fork failed. `reporter` must be initialised; read its report after.
pid_t CreateUnixProcess(char** argv, const UnixRunAs& runAs, WorkerErrorType& error,
                        int& errorNumber, ChildExecErrorReporter& reporter);

// Thread body for a ProcessWaitRequest*.
void WaitForProcessThreadFunction(void* request);
// Thread body for the const FileLocation* of a script file (not owned; null: error 2).
void WaitForScriptThreadFunction(void* scriptLocation);
// Runs argv[0] by its path (no search) and waits for it on this thread; `argv` is not owned.
// Results in the worker_ variables.
void WaitAndExecuteArgv(char* const* argv);
