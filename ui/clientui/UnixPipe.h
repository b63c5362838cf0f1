// UnixPipe: the program's end of its channel to the agent. A reader thread turns the frames that
// arrive on the reading descriptor (standard input) into messages of the incoming queue; a writer
// thread writes the messages of the outgoing queue as frames to the writing descriptor (standard
// output), every 100 ms. Either thread kills the pipe when it fails or the agent's end closes;
// Kill closes the writing descriptor, so that the agent reads end of data as well. A killed pipe
// is never restarted: the program ends when it sees Killed().
//
// The object is shared by the program and its two threads through UnixPipeRef handles; the last
// handle destroys it.
#pragma once

#include "agent/ui/messages/UIMessage.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/platformhelpers/AccessLock.h"

#include <cstdint>
#include <functional>

class PortableThread;

// A frame could not be read or written; it carries nothing, it only ends the channel.
class UnixPipeReadMessageError : public DebuggableException {};
class UnixPipeWriteMessageError : public DebuggableException {};

class UnixPipe {
public:
    UnixPipe(UIMessageQueue& incoming, UIMessageQueue& outgoing);
    ~UnixPipe();
    UnixPipe(const UnixPipe&) = delete;
    UnixPipe& operator=(const UnixPipe&) = delete;

    // Keeps the descriptors and starts the reader, then the writer. False when a thread could not
    // be started: a failed reader leaves the writer unstarted, a failed writer leaves the reader
    // running. Descriptor 0 counts as none and is never closed by the pipe.
    bool Start(int readDescriptor, int writeDescriptor);
    // Closes the writing descriptor, lets both threads go and marks the pipe killed; the reading
    // descriptor stays open until the pipe is destroyed. A second call does nothing.
    void Kill();
    bool Killed() const;

    void AddReference();
    // Never below 0; returns the count left.
    std::uint32_t RemoveReference();
    std::uint32_t GetRefCount() const;

    static void Sleep(unsigned milliseconds);

    // One frame in or out; failures throw UnixPipeReadMessageError or UnixPipeWriteMessageError.
    // An empty message writes nothing.
    void ReadMessageFromPipe(UIMessage& message);
    void WriteMessageToPipe(const UIMessage& message);

    // The thread bodies.
    void ServiceReadLoop();
    void ServiceWriteLoop();

    // Replaces the starting of the pipe's threads (PortableThread::Start) for a test, which can
    // make one fail; null restores it.
    using ThreadStarter = std::function<bool(PortableThread& thread, bool isReader)>;
    static void SetThreadStarterForTesting(ThreadStarter starter);

private:
    // Makes and starts one thread with a handle of its own into `thread`; false when that fails,
    // and then nothing of the attempt is left and `thread` is null.
    bool StartThread(PortableThread*& thread, void (*function)(void*), bool isReader);
    bool Serving(PortableThread* const& thread) const;

    bool killed_ = false;
    PortableThread* readerThread_ = nullptr;
    PortableThread* writerThread_ = nullptr;
    int readDescriptor_ = 0;
    int writeDescriptor_ = 0;
    // The writer thread's own copy of the writing descriptor.
    int writerDescriptor_ = 0;
    UIMessageQueue& incoming_;
    UIMessageQueue& outgoing_;
    mutable AccessLock stateLock_;
    std::uint32_t references_ = 0;
    mutable AccessLock referenceLock_;
};

// A counted handle to a UnixPipe: the last handle destroys the pipe.
class UnixPipeRef {
public:
    UnixPipeRef() = default;
    explicit UnixPipeRef(UnixPipe* pipe);
    UnixPipeRef(const UnixPipeRef& other);
    UnixPipeRef& operator=(const UnixPipeRef& other);
    ~UnixPipeRef();

    UnixPipe* operator->() const { return pipe_; }
    UnixPipe& operator*() const { return *pipe_; }
    UnixPipe* Get() const { return pipe_; }
    explicit operator bool() const { return pipe_ != nullptr; }

private:
    void Release();

    UnixPipe* pipe_ = nullptr;
};

// The thread functions: each takes a heap-allocated UnixPipeRef, runs its loop and frees the
// handle.
void PipeReadThreadFunction(void* argument);
void PipeWriteThreadFunction(void* argument);
