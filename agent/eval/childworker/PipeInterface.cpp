// Header framing, raw reads and writes, and the stop notifier of the child-worker pipes.
//
// Waits use poll rather than select, so that descriptors above FD_SETSIZE are safe. A write keeps
// SIGPIPE from the process by blocking it in the writing thread only, then consuming a SIGPIPE
// that the write raised; the process-wide disposition is never touched, so concurrent writers in
// other threads cannot leave it changed.
#include "agent/eval/childworker/PipeInterface.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace ChildWorker {

namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool FollowsNameRule(std::string_view name) {
    if (name.empty() || !IsLetter(name.front())) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsLetter(c) || IsDigit(c) || c == '_'; });
}

// Blocks SIGPIPE in this thread for its lifetime; a SIGPIPE raised meanwhile is consumed.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipeSet_);
        sigaddset(&pipeSet_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSet_, &previous_);
    }
    ~SigpipeBlock() {
        if (!wasPending_) {
            const timespec zero{0, 0};
            const int savedErrno = errno;
            while (sigtimedwait(&pipeSet_, nullptr, &zero) == SIGPIPE) {
            }
            errno = savedErrno;
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipeSet_;
    sigset_t previous_;
    bool wasPending_ = false;
};

int ToPollTimeout(std::uint32_t ms) {
    return static_cast<int>(std::min<std::uint32_t>(ms, 0x7FFFFFFF));
}

} // namespace

// ---- HeaderBuilder

HeaderBuilder::HeaderBuilder(std::string_view name) {
    put("<");
    put(name);
}

void HeaderBuilder::addAttribute(std::string_view name, std::string_view value) {
    put(" ");
    put(name);
    put("=\"");
    put(value);
    put("\"");
}

void HeaderBuilder::close() {
    put("/>");
}

void HeaderBuilder::put(std::string_view bytes) {
    if (overflowed_) return;
    if (bytes.size() > buffer_.size() - size_) {
        overflowed_ = true;
        return;
    }
    std::memcpy(buffer_.data() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

// ---- MsgHeader

void PipeInterface::MsgHeader::clear() {
    name_.clear();
    attributes_.clear();
}

void PipeInterface::MsgHeader::addAttribute(std::string_view name, std::string_view value) {
    attributes_.emplace_back(std::string(name), std::string(value));
}

void PipeInterface::MsgHeader::addAttribute(const void* nameBegin, const void* nameEnd,
                                            const void* valueBegin, const void* valueEnd) {
    const auto view = [](const void* b, const void* e) {
        const auto* first = static_cast<const char*>(b);
        const auto* last = static_cast<const char*>(e);
        return first < last ? std::string_view(first, static_cast<std::size_t>(last - first))
                            : std::string_view();
    };
    addAttribute(view(nameBegin, nameEnd), view(valueBegin, valueEnd));
}

// ---- Stop notifier

PipeInterface::PipeInterfaceStopNotifier::PipeInterfaceStopNotifier(WhichProcess side)
    : side_(side) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw PipeSyscallFailed(side_, CHILDWORKER_HERE);
    readEnd_.reset(ends[0]);
    writeEnd_.reset(ends[1]);
}

bool PipeInterface::PipeInterfaceStopNotifier::selfPipeReadable() const {
    pollfd fd{readEnd_.get(), POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}

void PipeInterface::PipeInterfaceStopNotifier::RequestStop() {
    stop_.store(true);
    if (selfPipeReadable()) return;
    const char byte = 1;
    ssize_t written;
    do {
        written = ::write(writeEnd_.get(), &byte, 1);
    } while (written < 0 && errno == EINTR);
    if (written != 1) throw WriteSyscallFailed(side_, CHILDWORKER_HERE);
}

void PipeInterface::PipeInterfaceStopNotifier::reset() {
    stop_.store(false);
    while (selfPipeReadable()) {
        char byte;
        ssize_t got;
        do {
            got = ::read(readEnd_.get(), &byte, 1);
        } while (got < 0 && errno == EINTR);
        if (got < 0) throw ReadSyscallFailed(side_, CHILDWORKER_HERE);
        if (got == 0) return;
    }
}

// ---- PipeInterface

PipeInterface::PipeInterface(WhichProcess side) : side_(side), stopNotifier_(side) {}

PipeInterface::PipeInterface(WhichProcess side, FileDescriptor& input, FileDescriptor& output)
    : PipeInterface(side) {
    input_.swap(input);
    output_.swap(output);
}

void PipeInterface::init(FileDescriptor& input, FileDescriptor& output) {
    input_.swap(input);
    output_.swap(output);
    offset_ = 0;
    count_ = 0;
    stopNotifier_.reset();
}

void PipeInterface::close() {
    input_.reset();
    output_.reset();
    offset_ = 0;
    count_ = 0;
}

std::string_view PipeInterface::buffered() const {
    return {reinterpret_cast<const char*>(buffer_.data()) + offset_, count_};
}

void PipeInterface::consume(std::size_t count) {
    offset_ += static_cast<std::uint32_t>(count);
    count_ -= static_cast<std::uint32_t>(count);
}

void PipeInterface::waitReadable(BlockBehavior behavior, std::uint32_t timeoutMs, bool& readable) {
    const int timeout = behavior == BlockBehavior::Poll ? 0 : ToPollTimeout(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{input_.get(), POLLIN, 0}, {stopNotifier_.readEnd(), POLLIN, 0}};
        const int result = poll(fds, 2, timeout);
        if (result < 0 && errno == EINTR) continue;
        if (stopNotifier_.stopRequested()) {
            errno = ECANCELED;
            throw SelectSyscallFailed(side_, CHILDWORKER_HERE);
        }
        if (result < 0) throw SelectSyscallFailed(side_, CHILDWORKER_HERE);
        if (fds[0].revents & POLLNVAL) {
            errno = EBADF;
            throw SelectSyscallFailed(side_, CHILDWORKER_HERE);
        }
        if (fds[0].revents != 0) {
            readable = true;
            return;
        }
        if (fds[1].revents != 0) {
            // A wake-up byte left over from a stop that was reset meanwhile.
            stopNotifier_.reset();
            continue;
        }
        readable = false;
        return;
    }
}

bool PipeInterface::fillBuffer(BlockBehavior behavior, std::uint32_t timeoutMs) {
    if (count_ > buffer_.size() || offset_ + count_ > buffer_.size())
        throw AssertionFailure(side_, CHILDWORKER_HERE);
    if (count_ > 0) return true;
    offset_ = 0;
    if (behavior == BlockBehavior::Poll || timeoutMs > 0) {
        bool readable = false;
        waitReadable(behavior, timeoutMs, readable);
        if (!readable) {
            if (behavior == BlockBehavior::Poll) return false;
            throw Timeout();
        }
    }
    ssize_t got;
    do {
        got = ::read(input_.get(), buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw ReadSyscallFailed(side_, CHILDWORKER_HERE);
    count_ = static_cast<std::uint32_t>(got);
    return got > 0;
}

void PipeInterface::read(MsgHeader& header, std::uint32_t timeoutMs) {
    if (!fillBuffer(BlockBehavior::Wait, timeoutMs)) throw NoMoreData(side_, CHILDWORKER_HERE);
    if (buffered().front() != '<') throw ProtocolError(side_, CHILDWORKER_HERE, buffered());
    consume(1);
    headerBytes_.clear();
    std::size_t runningSize = 1;
    for (;;) {
        if (!fillBuffer(BlockBehavior::Wait, timeoutMs))
            throw ProtocolError(side_, CHILDWORKER_HERE, headerBytes_);
        const std::string_view bytes = buffered();
        const std::size_t p = bytes.find('>');
        if (p == std::string_view::npos) {
            if (runningSize + bytes.size() >= cMaxHeaderSize)
                throw ProtocolError(side_, CHILDWORKER_HERE, headerBytes_);
            headerBytes_.append(bytes);
            runningSize += bytes.size();
            consume(bytes.size());
            continue;
        }
        if (p == 0 || bytes[p - 1] != '/' || runningSize + p >= cMaxHeaderSize)
            throw ProtocolError(side_, CHILDWORKER_HERE, headerBytes_);
        headerBytes_.append(bytes.substr(0, p - 1));
        consume(p + 1);
        break;
    }
    parse(side_, headerBytes_, header);
}

void PipeInterface::parse(WhichProcess side, std::string_view bytes, MsgHeader& header) {
    const auto fail = [&] { return ProtocolError(side, CHILDWORKER_HERE, bytes); };
    header.clear();
    std::size_t at = bytes.find(' ');
    const std::string_view name = bytes.substr(0, at);
    if (!FollowsNameRule(name)) throw fail();
    header.setName(name);
    while (at != std::string_view::npos) {
        ++at; // the space
        if (at >= bytes.size()) throw fail();
        const std::size_t equals = bytes.find('=', at);
        if (equals == std::string_view::npos || equals == at) throw fail();
        const std::string_view attribute = bytes.substr(at, equals - at);
        if (!FollowsNameRule(attribute)) throw fail();
        if (equals + 1 >= bytes.size() || bytes[equals + 1] != '"') throw fail();
        const std::size_t valueStart = equals + 2;
        const std::size_t closing = bytes.find('"', valueStart);
        if (closing == std::string_view::npos) throw fail();
        header.addAttribute(attribute, bytes.substr(valueStart, closing - valueStart));
        if (closing + 1 == bytes.size()) break;
        if (bytes[closing + 1] != ' ') throw fail();
        at = closing + 1;
    }
}

void PipeInterface::write(const MsgHeader& header) {
    HeaderBuilder builder(header.getName());
    for (const auto& [name, value] : header.attributes())
        builder.addAttribute(name, value);
    builder.close();
    if (builder.overflowed())
        throw ProtocolError(side_, CHILDWORKER_HERE,
                            std::string_view(builder.data(), builder.size()));
    write(builder.size(), builder.data());
}

void PipeInterface::write(std::size_t length, const void* bytes) {
    ssize_t written;
    {
        const SigpipeBlock block;
        do {
            written = ::write(output_.get(), bytes, length);
        } while (written < 0 && errno == EINTR);
    }
    if (written < 0) {
        if (errno == EPIPE) throw PipeClosed();
        throw WriteSyscallFailed(side_, CHILDWORKER_HERE, static_cast<const char*>(bytes), length);
    }
    if (static_cast<std::size_t>(written) != length)
        throw ShortWrite(side_, CHILDWORKER_HERE, length, static_cast<std::size_t>(written), bytes,
                         length);
}

std::size_t PipeInterface::doRead(std::size_t length, void* buffer, BlockBehavior behavior,
                                  std::uint32_t timeoutMs) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t copied = 0;
    while (copied < length) {
        if (!fillBuffer(behavior, timeoutMs)) break;
        const std::size_t n = std::min<std::size_t>(length - copied, count_);
        std::memcpy(out + copied, buffer_.data() + offset_, n);
        consume(n);
        copied += n;
    }
    return copied;
}

} // namespace ChildWorker
