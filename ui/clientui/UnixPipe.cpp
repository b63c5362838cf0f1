// UnixPipe: the two pipe threads over the channel's frame functions (UIFrames.h), the kill that
// ends them, and the counted handle.
#include "ui/clientui/UnixPipe.h"

#include "agent/ui/messages/UIFrames.h"
#include "foundation/threads/PortableThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

UnixPipe::ThreadStarter& ThreadStarterHook() {
    static UnixPipe::ThreadStarter starter;
    return starter;
}

// Closes a descriptor that is not 0 and sets it to 0.
void ClosePipe(int& descriptor) {
    if (descriptor != 0) ::close(descriptor);
    descriptor = 0;
}

constexpr unsigned cWriterPauseMilliseconds = 100;

} // namespace

UnixPipe::UnixPipe(UIMessageQueue& incoming, UIMessageQueue& outgoing)
    : incoming_(incoming), outgoing_(outgoing) {}

UnixPipe::~UnixPipe() {
    ClosePipe(writerDescriptor_);
    ClosePipe(writeDescriptor_);
    ClosePipe(readDescriptor_);
}

void UnixPipe::SetThreadStarterForTesting(ThreadStarter starter) {
    ThreadStarterHook() = std::move(starter);
}

bool UnixPipe::Start(int readDescriptor, int writeDescriptor) {
    {
        const AccessLocker locker(stateLock_);
        readDescriptor_ = readDescriptor;
        writeDescriptor_ = writeDescriptor;
    }
    if (!StartThread(readerThread_, &PipeReadThreadFunction, true)) return false;
    // The writer writes to a copy of its own, closed when it ends: Kill may close the pipe's
    // descriptor while a frame is on its way, and the number may be reused at once.
    const int own = ::fcntl(writeDescriptor, F_DUPFD_CLOEXEC, 1);
    if (own < 0) return false;
    {
        const AccessLocker locker(stateLock_);
        writerDescriptor_ = own;
    }
    if (StartThread(writerThread_, &PipeWriteThreadFunction, false)) return true;
    const AccessLocker locker(stateLock_);
    ClosePipe(writerDescriptor_);
    return false;
}

bool UnixPipe::StartThread(PortableThread*& thread, void (*function)(void*), bool isReader) {
    auto handle = std::make_unique<UnixPipeRef>(this);
    auto* made = PortableThread::CreatePortableThreadSuspended(function, handle.get());
    if (made == nullptr) return false;
    // The thread's loop runs while its pointer is set. The pointer is stored under the state
    // lock, which the loop takes too, before the thread starts: the loop never sees it unset.
    const AccessLocker locker(stateLock_);
    thread = made;
    const bool started = ThreadStarterHook() ? ThreadStarterHook()(*made, isReader) : made->Start();
    if (!started) {
        thread = nullptr;
        delete made;
        return false;
    }
    (void)handle.release();
    return true;
}

void UnixPipe::Kill() {
    const AccessLocker locker(stateLock_);
    if (killed_) return;
    ClosePipe(writeDescriptor_);
    if (writerThread_ != nullptr) writerThread_->Abandon();
    if (readerThread_ != nullptr) readerThread_->Abandon();
    killed_ = true;
}

bool UnixPipe::Killed() const {
    const AccessLocker locker(stateLock_);
    return killed_;
}

bool UnixPipe::Serving(PortableThread* const& thread) const {
    const AccessLocker locker(stateLock_);
    return !killed_ && thread != nullptr;
}

void UnixPipe::AddReference() {
    const AccessLocker locker(referenceLock_);
    ++references_;
}

std::uint32_t UnixPipe::RemoveReference() {
    const AccessLocker locker(referenceLock_);
    if (references_ > 0) --references_;
    return references_;
}

std::uint32_t UnixPipe::GetRefCount() const {
    const AccessLocker locker(referenceLock_);
    return references_;
}

void UnixPipe::Sleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void UnixPipe::ReadMessageFromPipe(UIMessage& message) {
    int descriptor = 0;
    {
        const AccessLocker locker(stateLock_);
        descriptor = readDescriptor_;
    }
    std::string document;
    if (ReadUIFrame(descriptor, document)) throw UnixPipeReadMessageError();
    message = UIMessage(0, CopiedUString<UTF8>(EncodingCast<UStringRef<UTF8>>(document)));
}

void UnixPipe::WriteMessageToPipe(const UIMessage& message) {
    if (message.text.IsEmpty()) return;
    int descriptor = 0;
    {
        const AccessLocker locker(stateLock_);
        descriptor = writerDescriptor_;
    }
    if (descriptor == 0 || WriteUIFrame(descriptor, message.text.Ref()))
        throw UnixPipeWriteMessageError();
}

void UnixPipe::ServiceReadLoop() {
    try {
        while (Serving(readerThread_)) {
            UIMessage message;
            ReadMessageFromPipe(message);
            incoming_.WriteMessage(message);
        }
    } catch (...) {
        // End of data, a failed read or a frame out of bounds: the channel is over.
    }
    Kill();
}

void UnixPipe::ServiceWriteLoop() {
    try {
        bool ended = false;
        while (!ended && Serving(writerThread_)) {
            UIMessageList batch;
            outgoing_.ReadMessages(batch);
            for (const UIMessage& message : batch) {
                // An empty message is the program's request to end the channel.
                ended = message.text.IsEmpty();
                if (ended) break;
                WriteMessageToPipe(message);
            }
            if (!ended) Sleep(cWriterPauseMilliseconds);
        }
    } catch (...) {
        // A failed write: what was left of the batch is dropped with the channel.
    }
    Kill();
    const AccessLocker locker(stateLock_);
    ClosePipe(writerDescriptor_);
}

void PipeReadThreadFunction(void* argument) {
    const std::unique_ptr<UnixPipeRef> pipe(static_cast<UnixPipeRef*>(argument));
    (*pipe)->ServiceReadLoop();
}

void PipeWriteThreadFunction(void* argument) {
    const std::unique_ptr<UnixPipeRef> pipe(static_cast<UnixPipeRef*>(argument));
    (*pipe)->ServiceWriteLoop();
}

UnixPipeRef::UnixPipeRef(UnixPipe* pipe) : pipe_(pipe) {
    if (pipe_ != nullptr) pipe_->AddReference();
}

UnixPipeRef::UnixPipeRef(const UnixPipeRef& other) : UnixPipeRef(other.pipe_) {}

UnixPipeRef& UnixPipeRef::operator=(const UnixPipeRef& other) {
    if (this == &other) return *this;
    if (other.pipe_ != nullptr) other.pipe_->AddReference();
    Release();
    pipe_ = other.pipe_;
    return *this;
}

UnixPipeRef::~UnixPipeRef() {
    Release();
}

void UnixPipeRef::Release() {
    if (pipe_ == nullptr) return;
    // The count left is read in the same lock hold that lowers it, so that of two handles
    // released at once only one sees it reach zero.
    if (pipe_->RemoveReference() == 0) delete pipe_;
    pipe_ = nullptr;
}
