// ChildExecErrorReporter: the pipe between a forked child and its parent, and the texts of the
// failures of starting a program.
#include "agent/actions/process/ChildExecErrorReporter.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/MakeErrorString.h"
#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/format/ObjectFormatter.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

ChildExecErrorReporter::~ChildExecErrorReporter() {
    CloseEnds();
}

void ChildExecErrorReporter::CloseEnds() {
    if (readDescriptor >= 0) ::close(readDescriptor);
    if (writeDescriptor >= 0) ::close(writeDescriptor);
    readDescriptor = -1;
    writeDescriptor = -1;
}

void ChildExecErrorReporter::init() {
    // Both ends are close-on-exec from the start, so that a fork on another thread cannot pass
    // them to its program; a separate marking step (closeOnExecFailed) is never needed.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throwErrorWithErrno(pipeFailed);
    CloseEnds();
    readDescriptor = ends[0];
    writeDescriptor = ends[1];
}

int ChildExecErrorReporter::getChildStatus() {
    if (readDescriptor < 0) throwError(statusBeforeInit);
    if (writeDescriptor >= 0) ::close(writeDescriptor);
    writeDescriptor = -1;
    if (timeoutMilliseconds != 0) {
        pollfd wait{readDescriptor, POLLIN, 0};
        for (;;) {
            // An interrupted wait starts again with the whole time-out.
            const int ready =
                ::poll(&wait, 1,
                       static_cast<int>(std::min<std::uint32_t>(timeoutMilliseconds, INT32_MAX)));
            if (ready > 0) break;
            if (ready == 0) throwError(timedOut);
            if (errno != EINTR) throwErrorWithErrno(waitFailed);
        }
    }
    unsigned char answer[sizeof(int)];
    ssize_t got;
    do {
        got = ::read(readDescriptor, answer, sizeof answer);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return 0;
    if (got < 0) throwErrorWithErrno(readFailed);
    if (got != static_cast<ssize_t>(sizeof answer)) throwError(shortAnswer);
    int number = 0;
    std::memcpy(&number, answer, sizeof number);
    return number;
}

bool ChildExecErrorReporter::reportChildExecFailure() noexcept {
    const int number = errno;
    if (readDescriptor >= 0) ::close(readDescriptor);
    readDescriptor = -1;
    unsigned char answer[sizeof(int)];
    std::memcpy(answer, &number, sizeof number);
    ssize_t written;
    do {
        written = ::write(writeDescriptor, answer, sizeof answer);
    } while (written < 0 && errno == EINTR);
    const bool reported = written == static_cast<ssize_t>(sizeof answer);
    if (!reported) {
        errorType = writeFailed;
        errorNumber = written < 0 ? errno : 0;
    }
    if (writeDescriptor >= 0) ::close(writeDescriptor);
    writeDescriptor = -1;
    return reported;
}

void ChildExecErrorReporter::endChildAfterExecFailure() noexcept {
    _exit(ExitStatusAfterExecFailure(reportChildExecFailure()));
}

int ChildExecErrorReporter::ExitStatusAfterExecFailure(bool reported) {
    return reported ? 1 : 127;
}

void ChildExecErrorReporter::throwError(ErrorType type) {
    errorType = type;
    throw Error();
}

void ChildExecErrorReporter::throwErrorWithErrno(ErrorType type) {
    errorNumber = errno;
    errorType = type;
    throw Error();
}

void ChildExecCheckWorkerStatus(ChildExecErrorReporter& reporter, WorkerErrorType& type,
                                int& errorNumber) {
    const int status = reporter.getChildStatus();
    if (status == 0) return;
    type = workerExecFailed;
    errorNumber = status;
}

void ChildExecGetError(const ChildExecErrorReporter& reporter, WorkerErrorType& type,
                       int& errorNumber) {
    errorNumber = 0;
    switch (reporter.GetErrorType()) {
    case ChildExecErrorReporter::timedOut:
        type = workerPipeTimeout;
        return;
    case ChildExecErrorReporter::shortAnswer:
        type = workerShortRead;
        return;
    case ChildExecErrorReporter::pipeFailed:
        type = workerPipeFailed;
        break;
    case ChildExecErrorReporter::closeOnExecFailed:
        type = workerFcntlFailed;
        break;
    case ChildExecErrorReporter::waitFailed:
        type = workerSelectFailed;
        break;
    case ChildExecErrorReporter::readFailed:
        type = workerReadFailed;
        break;
    case ChildExecErrorReporter::writeFailed:
        type = workerWriteFailed;
        break;
    default:
        type = workerInternalError;
        return;
    }
    errorNumber = reporter.GetErrorNumber();
}

void ChildExecSaveError(const ChildExecErrorReporter& reporter, WorkerErrorType& type,
                        int& errorNumber) {
    int number = 0;
    ChildExecGetError(reporter, type, number);
    if (number != 0) errorNumber = number;
}

namespace {

struct WorkerErrorText {
    WorkerErrorType type;
    const char* message;
    bool withErrorNumber;
};

constexpr WorkerErrorText cWorkerErrorTexts[] = {
    {workerNoError, "no error", false},
    {workerCommandEmpty, "command empty", false},
    {workerForkFailed, "fork() failed", true},
    {workerUnexpectedSignal, "child exited with unexpected signal", false},
    {workerPipeTimeout, "timeout reading from child pipe", false},
    {workerShortRead, "short read from child pipe", false},
    {workerPipeFailed, "pipe() failed", true},
    {workerFcntlFailed, "fcntl() failed", true},
    {workerSelectFailed, "select() failed", true},
    {workerReadFailed, "read() from child pipe failed", true},
    {workerWriteFailed, "write() to child pipe failed", true},
    {workerInternalError, "internal error", false},
    {workerExecFailed, "child exec() failed", true},
    {workerKilledAfterTimeout, "process killed after timeout", false},
    {workerAbandonedAfterTimeout, "process abandoned after timeout", false},
};

} // namespace

std::string WorkerErrorMakeString(WorkerErrorType type, int errorNumber) {
    for (const WorkerErrorText& text : cWorkerErrorTexts) {
        if (text.type != type) continue;
        return text.withErrorNumber ? WorkerErrorMakeErrnoString(text.message, errorNumber)
                                    : std::string(text.message);
    }
    return "unknown error";
}

std::string WorkerErrorMakeErrnoString(std::string_view message, int errorNumber) {
    const AutoUString<UTF8> number = Formatted(errorNumber);
    const AutoUString<UTF8> description = SystemErrorDescription(errorNumber);
    const UStringRef<UTF8> pattern = U8("{msg} (errno is {num}: {str}");
    return UTF8ToStd(MakeUString(UFormat(pattern, pattern) + StdToUTF8Ref(message) + number.Ref() +
                                 description.Ref())
                         .Ref());
}
