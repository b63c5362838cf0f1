// IOChannelStatus: the outcome of an attempt to start a user-interface channel, or the reason why
// a channel died, with the system's error number, the channel's retry count at that moment and
// whether the failure came before a child process existed. The user-interface manager decides by
// these whether and when it tries again. IOChannelError carries one out of the frame reader and
// writer to the loops of the channel's threads.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

enum class IOChannelStatusCode : std::uint32_t {
    // The process was started and both threads run; also the reason when the manager ends every
    // channel at shutdown.
    started = 0,
    // The session has no user-interface user name.
    noUserName = 1,
    // The user name is unknown to the user database.
    unknownUser = 3,
    writerThreadFailed = 13,
    readerThreadFailed = 14,
    toChildPipeFailed = 15,
    fromChildPipeFailed = 16,
    childProcessFailed = 17,
    // The agent could not close the child's ends of the pipes after the fork.
    toChildReadCloseFailed = 18,
    fromChildWriteCloseFailed = 19,
    // The user interface is disabled for the session.
    disabled = 21,
    // An empty message in the outgoing queue: the manager's way of closing a channel.
    closePipeMessage = 24,
    // An unexpected exception while one message was written, in the writer loop, in the reader
    // loop.
    writeMessageException = 25,
    writeLoopException = 26,
    readLoopException = 27,
    // End of data or a failed read before the length was complete; a length beyond the frame
    // limit; end of data or a failed read inside the document.
    endInLength = 30,
    lengthTooLarge = 31,
    endInDocument = 32,
    // The length, or the document, could not be written whole.
    lengthNotWritten = 34,
    documentNotWritten = 35,
    // The user-interface program does not match the agent's version.
    versionMismatch = 37,
    // The system has no user interface to start.
    noUserInterface = 38,
};

struct IOChannelStatus {
    IOChannelStatusCode code = IOChannelStatusCode::started;
    // errno of the failing call, 0 when none.
    std::uint32_t error = 0;
    std::uint32_t tries = 0;
    bool failedBeforeLaunch = false;

    // Whether the retries are used up: more than one try.
    bool GetFinalTry() const { return tries > 1; }
    friend bool operator==(const IOChannelStatus&, const IOChannelStatus&) = default;
};

class IOChannelError : public DebuggableException {
public:
    explicit IOChannelError(const IOChannelStatus& status) : status(status) {}

    IOChannelStatus status;
};
