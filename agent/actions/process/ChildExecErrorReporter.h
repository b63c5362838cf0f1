// ChildExecErrorReporter: carries the failure of an exec in a forked child back to the parent.
// Before the fork the parent makes a pipe whose two ends close on exec; after the fork the child
// execs, and on failure writes its error number (4 bytes, the machine's byte order) into the
// pipe; the parent closes its writing end and reads: nothing (the pipe closed when the program
// was executed) means success, 4 bytes are the child's error number.
//
// After the fork the child may only exec, write, close and end (the parent may have other
// threads): reportChildExecFailure makes no text, allocates nothing and never throws; every
// message is made in the parent. A reporter belongs to the thread that forks.
//
// Also here: WorkerErrorType, the failures of starting a program, with their message texts.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>
#include <string>
#include <string_view>

class ChildExecErrorReporter {
public:
    enum ErrorType : std::uint32_t {
        statusBeforeInit = 1,  // the status was asked for before the pipe was made
        timedOut = 2,          // the child did not answer within the time-out
        shortAnswer = 3,       // the child's answer was not 4 bytes long
        pipeFailed = 4,        // making the pipe failed
        closeOnExecFailed = 5, // marking an end close-on-exec failed
        waitFailed = 6,        // waiting for the pipe failed
        readFailed = 7,        // reading the pipe failed
        writeFailed = 8,       // writing the pipe failed
    };

    // Raised by the reporter; its error type and number describe the failure.
    class Error : public DebuggableException {};

    ChildExecErrorReporter() = default;
    // Closes each end still open.
    ~ChildExecErrorReporter();
    ChildExecErrorReporter(const ChildExecErrorReporter&) = delete;
    ChildExecErrorReporter& operator=(const ChildExecErrorReporter&) = delete;

    // In the parent, before the fork: makes the pipe (both ends close on exec, from the moment
    // they exist), closing any ends held before. Raises Error with pipeFailed.
    void init();
    // In the parent, after the fork: 0 when the program was executed, else the child's error
    // number. Raises Error: statusBeforeInit without init, timedOut, waitFailed, readFailed,
    // shortAnswer.
    int getChildStatus();
    // In the child, right after a failed exec: writes the exec's error number (errno as it was on
    // entry) into the pipe. False, with writeFailed recorded, when it could not be written; the
    // parent then reads nothing and takes the exec as successful, so the child must still end
    // with a failing status.
    bool reportChildExecFailure() noexcept;
    // In the child, after a failed exec or a failed step before it: reports errno as
    // reportChildExecFailure does and ends the child with ExitStatusAfterExecFailure.
    [[noreturn]] void endChildAfterExecFailure() noexcept;
    // The exit status of a child whose exec failed: 1 when the parent has the report, 127 when
    // it could not be written (the parent then takes the exec as done, and only this status
    // tells the failure apart from the program's own).
    static int ExitStatusAfterExecFailure(bool reported);

    // Record `type` (and the current errno) and raise Error.
    [[noreturn]] void throwError(ErrorType type);
    [[noreturn]] void throwErrorWithErrno(ErrorType type);

    ErrorType GetErrorType() const { return errorType; }
    int GetErrorNumber() const { return errorNumber; }
    // How long getChildStatus waits for the child, in milliseconds (0: no limit).
    std::uint32_t GetTimeout() const { return timeoutMilliseconds; }
    void SetTimeout(std::uint32_t milliseconds) { timeoutMilliseconds = milliseconds; }
    // The pipe's ends, -1 when not held.
    int ReadDescriptor() const { return readDescriptor; }
    int WriteDescriptor() const { return writeDescriptor; }

private:
    void CloseEnds();

    int readDescriptor = -1;
    int writeDescriptor = -1;
    std::uint32_t timeoutMilliseconds = 120000;
    ErrorType errorType = statusBeforeInit;
    int errorNumber = 0;
};

// The failures of starting a program, as the action log shows them.
enum WorkerErrorType : std::uint32_t {
    workerNoError = 0,
    workerCommandEmpty = 2,
    workerNoCommandLine = 3, // no text of its own
    workerForkFailed = 4,
    workerUnexpectedSignal = 5,
    workerPipeTimeout = 6,
    workerShortRead = 7,
    workerPipeFailed = 8,
    workerFcntlFailed = 9,
    workerSelectFailed = 10,
    workerReadFailed = 11,
    workerWriteFailed = 12,
    workerInternalError = 13,
    workerExecFailed = 14,
    workerUserNotFound = 15, // no text of its own
    workerKilledAfterTimeout = 16,
    workerAbandonedAfterTimeout = 17,
};

// When getChildStatus gives a number other than 0, `type` becomes workerExecFailed and
// `errorNumber` that number; otherwise both stay. The reporter's Error passes to the caller.
void ChildExecCheckWorkerStatus(ChildExecErrorReporter& reporter, WorkerErrorType& type,
                                int& errorNumber);
// The reporter's failure as a worker error: timedOut 6, shortAnswer 7, pipeFailed 8,
// closeOnExecFailed 9, waitFailed 10, readFailed 11, writeFailed 12 (the last five with the
// reporter's error number, the first two with 0); anything else 13 with 0.
void ChildExecGetError(const ChildExecErrorReporter& reporter, WorkerErrorType& type,
                       int& errorNumber);
// For callers that caught the reporter's Error: the type of ChildExecGetError, and its number
// when that is not 0 (otherwise the caller's number stays).
void ChildExecSaveError(const ChildExecErrorReporter& reporter, WorkerErrorType& type,
                        int& errorNumber);

// The message of a worker error, completed with the error number for the types that carry one.
std::string WorkerErrorMakeString(WorkerErrorType type, int errorNumber);
// "{msg} (errno is {num}: {str}": the message, the number and the system's text for it (UTF-8).
std::string WorkerErrorMakeErrnoString(std::string_view message, int errorNumber);
