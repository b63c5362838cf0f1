// The parent end of the child-worker protocol: starting and configuring the child, the request
// and response exchanges with lazy replacement of an idle child, settings and termination.
//
// Everything the forked child needs (argument vector, user and group ids) is prepared before the
// fork: between fork and exec the child only duplicates descriptors, changes ids, execs and, on
// failure, writes one error header from a fixed buffer, so that a fork from a multi-threaded
// process cannot deadlock on a lock another thread held.
#include "agent/eval/childworker/Manager.h"

#include "agent/eval/childworker/ChildDescriptors.h"
#include "agent/eval/childworker/ChildSignals.h"
#include "agent/eval/childworker/ErrorHeaders.h"
#include "foundation/io/platformhelpers/UnixPasswdDB.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildWorker {

namespace {

constexpr WhichProcess cSide = WhichProcess::Parent;
constexpr char cDie[] = "<die/>";
constexpr char cBye[] = "<bye/>";
constexpr std::size_t cTerminateSize = 6;

// What the forked child needs, made before the fork.
struct ChildPlan {
    std::vector<char*> argv;
    const char* program = nullptr;
    // The run-as user: 0 found, -1 not found, otherwise the lookup's error number.
    int userLookup = 0;
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
    // "user NAME", made safe for a header: what an error about the switch names.
    std::string userDetail;
};

struct FreeDeleter {
    void operator()(passwd* p) const { std::free(p); }
};

int MoveAboveStandard(int fd) {
    return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

// Writes one `error` header to `fd` without allocating, then ends the process with status 1.
// Its debugInfo is the system's text for errno, followed by `detail` in brackets (only the detail
// when errno is 0), as far as it fits.
[[noreturn]] void FailChild(int fd, const char* type, std::uint32_t line,
                            std::string_view detail = {}) {
    const int error = errno;
    char lineText[12];
    std::size_t n = 0;
    char digits[12];
    std::uint32_t value = line;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (std::size_t i = 0; i < n; ++i)
        lineText[i] = digits[n - 1 - i];
    lineText[n] = '\0';
    char info[cMaxHeaderSize];
    std::size_t size = 0;
    const auto append = [&](std::string_view part) {
        const std::size_t taken = std::min(part.size(), sizeof info - size);
        std::memcpy(info + size, part.data(), taken);
        size += taken;
    };
    const char* text = error != 0 ? strerrordesc_np(error) : nullptr;
    if (error != 0) append(text ? text : "Unknown error");
    if (!detail.empty()) {
        if (error != 0) append(" (");
        append(detail);
        if (error != 0) append(")");
    }
    HeaderBuilder header("error");
    header.addAttribute("type", type);
    header.addAttribute("file", HeaderSourceFile(__FILE__));
    header.addAttribute("line", lineText);
    // What the rest of the header leaves: ' debugInfo=""' and the closing "/>".
    const std::size_t overhead = header.size() + 15;
    const std::size_t room = overhead < cMaxHeaderSize ? cMaxHeaderSize - overhead : 0;
    header.addAttribute("debugInfo", CutAtCharacter(std::string_view(info, size), room));
    header.close();
    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSet, nullptr);
    if (!header.overflowed() && fd >= 0) {
        [[maybe_unused]] const ssize_t ignored = ::write(fd, header.data(), header.size());
    }
    _exit(1);
}

// The forked child: standard input from pipe A, standard output to pipe B, then the program.
[[noreturn]] void RunChild(int aRead, int bWrite, const ChildPlan& plan) {
    // Copies above 2 first, so that neither end can be overwritten by the other's dup2, and so
    // that dup2 always makes a fresh descriptor without close-on-exec.
    const int input = MoveAboveStandard(aRead);
    const int output = MoveAboveStandard(bWrite);
    if (input < 0 || output < 0) FailChild(output >= 0 ? output : bWrite, "dup2Error", __LINE__);
    if (dup2(input, 0) < 0 || dup2(output, 1) < 0) FailChild(output, "dup2Error", __LINE__);
    ::close(aRead);
    ::close(bWrite);
    ::close(input);
    MarkDescriptorsCloseOnExecFrom(3, nullptr, 0);
    if (plan.switchUser) {
        if (plan.userLookup != 0) {
            errno = plan.userLookup > 0 ? plan.userLookup : 0;
            FailChild(output, plan.userLookup > 0 ? "uidLookupError" : "userNotFound", __LINE__,
                      plan.userDetail);
        }
        if (getuid() == 0 && (setgroups(1, &plan.gid) != 0 || setgid(plan.gid) != 0))
            FailChild(output, "setuidFailed", __LINE__, plan.userDetail);
        // A refused switch (a parent that is not root asking for another user) must not leave
        // the child running as the parent's user: no question runs then.
        if (setuid(plan.uid) != 0) FailChild(output, "setuidFailed", __LINE__, plan.userDetail);
        if (getuid() != plan.uid || geteuid() != plan.uid) {
            errno = EPERM;
            FailChild(output, "setuidFailed", __LINE__, plan.userDetail);
        }
    }
    ResetSignalsForExec();
    execv(plan.program, plan.argv.data());
    FailChild(output, "execError", __LINE__);
}

} // namespace

Manager::Manager() = default;

Manager::~Manager() {
    try {
        doTerminateChild(ThrowBehavior::DontThrow);
    } catch (...) {
    }
    if (childPid_ > 0) formerChildren_.push_back(childPid_);
    pipe_.close();
    reapFormerChildren();
}

// ---- Starting the child

void Manager::createChild(bool wasIdle) {
    if (childPid_ != -1 || childState_ != ChildState::NoChild)
        throw AssertionFailure(cSide, CHILDWORKER_HERE);
    int a[2], b[2];
    if (pipe2(a, O_CLOEXEC) != 0) throw PipeSyscallFailed(cSide, CHILDWORKER_HERE);
    FileDescriptor aRead(a[0]), aWrite(a[1]);
    if (pipe2(b, O_CLOEXEC) != 0) throw PipeSyscallFailed(cSide, CHILDWORKER_HERE);
    FileDescriptor bRead(b[0]), bWrite(b[1]);

    ChildPlan plan;
    plan.program = programPath.c_str();
    plan.argv.push_back(const_cast<char*>(programPath.c_str()));
    for (const std::string& argument : programArguments)
        plan.argv.push_back(const_cast<char*>(argument.c_str()));
    plan.argv.push_back(nullptr);
    if (!runAsUser.empty()) {
        plan.switchUser = true;
        plan.userDetail = "user " + runAsUser;
        MakeHeaderSafe(plan.userDetail.data(), plan.userDetail.data() + plan.userDetail.size());
        passwd* found = nullptr;
        plan.userLookup = UNIXPasswdDB::lookupPW(runAsUser.c_str(), &found);
        const std::unique_ptr<passwd, FreeDeleter> entry(found);
        if (plan.userLookup == 0 && entry) {
            plan.uid = entry->pw_uid;
            plan.gid = entry->pw_gid;
        }
    }

    const pid_t pid = fork();
    if (pid < 0) throw ForkSyscallFailed(cSide, CHILDWORKER_HERE);
    if (pid == 0) RunChild(aRead.get(), bWrite.get(), plan);

    childPid_ = pid;
    aRead.reset();
    bWrite.reset();
    pipe_.init(bRead, aWrite);
    ChildDisconnector guard(*this);
    PipeInterface::MsgHeader header;
    tryReadHeader(header, "");
    requireReply(header, "initSuccess");
    childState_ = ChildState::Running;
    configChild(wasIdle);
    guard.disarm();
}

void Manager::configChild(bool wasIdle) {
    PipeInterface::MsgHeader config("config");
    config.addAttribute("wasIdle", wasIdle ? "true" : "false");
    config.addAttribute("idleTimeout", std::to_string(idleTimeoutMs_));
    tryWriteHeader(config);
    PipeInterface::MsgHeader answer;
    tryReadHeader(answer, "");
    requireReply(answer, "gotConfig");
}

void Manager::verifyChildRunning() {
    switch (childState_) {
    case ChildState::Running:
        if (childPid_ <= 0) throw AssertionFailure(cSide, CHILDWORKER_HERE);
        return;
    case ChildState::NoChild:
        createChild(false);
        return;
    case ChildState::Disconnected:
        if (processExists(childPid_)) throw ChildDisconnected(cSide, CHILDWORKER_HERE, childPid_);
        reset();
        createChild(false);
        return;
    }
}

void Manager::restartIdleChild() {
    reset();
    createChild(true);
}

// ---- Giving the child up

void Manager::disconnectFromChild() noexcept {
    phase_ = RequestPhase::NoRequest;
    childState_ = ChildState::Disconnected;
    pipe_.close();
}

void Manager::reset() {
    phase_ = RequestPhase::NoRequest;
    childState_ = ChildState::NoChild;
    if (childPid_ > 0) formerChildren_.push_back(childPid_);
    childPid_ = -1;
    pipe_.close();
    responseData_.clear();
    reapFormerChildren();
}

void Manager::reapFormerChildren() {
    std::erase_if(formerChildren_, [](int pid) {
        int status = 0;
        const pid_t result = waitpid(pid, &status, WNOHANG);
        return result == pid || (result < 0 && errno == ECHILD);
    });
}

void Manager::awaitFormerChildren() {
    // Bounds only a child that hangs after its farewell; a normal one is gone at once.
    for (int attempt = 0; attempt < 5000 && !formerChildren_.empty(); ++attempt) {
        reapFormerChildren();
        if (formerChildren_.empty()) return;
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

bool Manager::processExists(int pid) {
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    if (result == pid) return false; // it had ended; now reaped
    if (result == 0) return true;
    if (kill(pid, 0) == 0 || errno == EPERM) return true;
    if (errno == ESRCH) return false;
    throw AssertionFailure(cSide, CHILDWORKER_HERE, "kill");
}

// ---- Reading and writing

void Manager::tryReadHeader(PipeInterface::MsgHeader& header, std::string_view sent) {
    try {
        pipe_.read(header, headerTimeoutMs);
    } catch (const NoMoreData&) {
        throw ChildUnresponsive(cSide, CHILDWORKER_HERE, sent);
    } catch (const Timeout&) {
        throw ChildUnresponsive(cSide, CHILDWORKER_HERE, sent);
    }
}

void Manager::tryWriteHeader(const PipeInterface::MsgHeader& header) {
    try {
        pipe_.write(header);
    } catch (const PipeClosed&) {
        errno = EPIPE;
        throw WriteSyscallFailed(cSide, CHILDWORKER_HERE, header.getName().data(),
                                 header.getName().size());
    }
}

void Manager::tryWriteData(const void* bytes, std::size_t length) {
    try {
        pipe_.write(length, bytes);
    } catch (const PipeClosed&) {
        errno = EPIPE;
        throw WriteSyscallFailed(cSide, CHILDWORKER_HERE, static_cast<const char*>(bytes), length);
    }
}

bool Manager::idleTimeoutDetected() {
    char bytes[cTerminateSize];
    const std::size_t got =
        pipe_.doRead(sizeof bytes, bytes, PipeInterface::BlockBehavior::Poll, 0);
    return got == cTerminateSize && std::memcmp(bytes, cBye, cTerminateSize) == 0;
}

bool Manager::tryWriteInitialRequestHeader(const PipeInterface::MsgHeader& header, bool idleCheck,
                                           IdleRestartBehavior restart) {
    bool closed = false;
    try {
        pipe_.write(header);
        return false;
    } catch (const PipeClosed&) {
        closed = true;
    } catch (const ShortWrite&) {
        if (!(idleCheck && idleTimeoutDetected())) throw;
    }
    if (closed && !(idleCheck && idleTimeoutDetected())) {
        errno = EPIPE;
        throw WriteSyscallFailed(cSide, CHILDWORKER_HERE, header.getName().data(),
                                 header.getName().size());
    }
    if (restart == IdleRestartBehavior::Restart) {
        restartIdleChild();
        tryWriteHeader(header);
    } else {
        reset();
    }
    return true;
}

bool Manager::xchgHeadersWithIdleTimeout(const PipeInterface::MsgHeader& out,
                                         PipeInterface::MsgHeader& in,
                                         IdleRestartBehavior restart) {
    const bool restarted = tryWriteInitialRequestHeader(out, true, restart);
    if (restarted && restart == IdleRestartBehavior::DontRestart) return true;
    tryReadHeader(in, out.getName());
    if (restarted) return false;
    if (in.getName() != "bye") return false;
    if (restart == IdleRestartBehavior::DontRestart) {
        reset();
        return true;
    }
    restartIdleChild();
    tryWriteHeader(out);
    tryReadHeader(in, out.getName());
    return true;
}

// ---- Requests and responses

void Manager::sendRequestData(const void* bytes, std::size_t length, bool last) {
    if (phase_ != RequestPhase::NoRequest && phase_ != RequestPhase::SendingRequest)
        throw Invalid(cSide, CHILDWORKER_HERE);
    if (length > cMaxChunkSize) throw MsgDataTooLong(cSide, CHILDWORKER_HERE, length);
    verifyChildRunning();
    ChildDisconnector guard(*this);
    PipeInterface::MsgHeader header("requestMsgChunk");
    header.addAttribute("size", std::to_string(length));
    header.addAttribute("last", last ? "true" : "false");
    PipeInterface::MsgHeader answer;
    xchgHeadersWithIdleTimeout(header, answer, IdleRestartBehavior::Restart);
    requireReply(answer, last ? "waitingForLastChunk" : "waitingForChunk");
    tryWriteData(bytes, length);
    tryReadHeader(answer, "");
    requireReply(answer, last ? "gotLastChunk" : "gotChunk");
    phase_ = last ? RequestPhase::RequestSent : RequestPhase::SendingRequest;
    guard.disarm();
}

bool Manager::fetchResponseData() {
    if (childState_ == ChildState::Disconnected)
        throw ChildDisconnected(cSide, CHILDWORKER_HERE, childPid_);
    ChildDisconnector guard(*this);
    if (phase_ == RequestPhase::LastChunkHeld) {
        if (responseData_.empty()) throw Invalid(cSide, CHILDWORKER_HERE);
        phase_ = RequestPhase::NoRequest;
        guard.disarm();
        return false;
    }
    if (phase_ != RequestPhase::RequestSent && phase_ != RequestPhase::FetchingResponse)
        throw Invalid(cSide, CHILDWORKER_HERE);

    tryWriteHeader(PipeInterface::MsgHeader("fetchResponse"));
    PipeInterface::MsgHeader ready;
    tryReadHeader(ready, "");
    requireReply(ready, "responseReady");
    std::uint32_t size = 0;
    bool last = false, gotSize = false, gotLast = false;
    for (const auto& [name, value] : ready.attributes()) {
        if (name == "size") {
            if (!stringToUint32(value, size)) throw ProtocolError(cSide, CHILDWORKER_HERE, value);
            if (size > cMaxChunkSize) throw MsgDataTooLong(cSide, CHILDWORKER_HERE, size);
            gotSize = true;
        } else if (name == "last") {
            if (!stringToBool(value, last)) throw ProtocolError(cSide, CHILDWORKER_HERE, value);
            gotLast = true;
        } else {
            throw ProtocolError(cSide, CHILDWORKER_HERE, name);
        }
    }
    if (!gotSize || !gotLast)
        throw ProtocolError(cSide, CHILDWORKER_HERE,
                            std::string("gotSize: ") + (gotSize ? "true" : "false") +
                                " gotLast: " + (gotLast ? "true" : "false"));
    if (size > 0) {
        responseData_.resize(size);
        tryWriteHeader(PipeInterface::MsgHeader("sendResponseChunk"));
        std::size_t got = 0;
        try {
            got = pipe_.doRead(size, responseData_.data(), PipeInterface::BlockBehavior::Wait,
                               headerTimeoutMs);
        } catch (const Timeout&) {
            throw ChildUnresponsive(cSide, CHILDWORKER_HERE);
        }
        if (got != size) throw ChildUnresponsive(cSide, CHILDWORKER_HERE);
    } else {
        if (!last) throw EmptyNonterminalResponseChunk(cSide, CHILDWORKER_HERE);
        responseData_.clear();
    }
    if (!last)
        phase_ = RequestPhase::FetchingResponse;
    else
        phase_ = responseData_.empty() ? RequestPhase::NoRequest : RequestPhase::LastChunkHeld;
    guard.disarm();
    return !responseData_.empty();
}

const std::vector<unsigned char>& Manager::peekResponseData() {
    if (childState_ == ChildState::Disconnected)
        throw ChildDisconnected(cSide, CHILDWORKER_HERE, childPid_);
    if (responseData_.empty() ||
        (phase_ != RequestPhase::FetchingResponse && phase_ != RequestPhase::LastChunkHeld)) {
        disconnectFromChild();
        throw Invalid(cSide, CHILDWORKER_HERE);
    }
    return responseData_;
}

// ---- Settings

void Manager::setChildIdleTimeout(std::uint32_t ms) {
    if (ms == idleTimeoutMs_) return;
    if (childState_ == ChildState::Running) {
        ChildDisconnector guard(*this);
        if (phase_ != RequestPhase::NoRequest) throw Invalid(cSide, CHILDWORKER_HERE);
        sendChildSetting("idleTimeout", std::to_string(ms));
        guard.disarm();
    }
    idleTimeoutMs_ = ms;
}

void Manager::sendChildSetting(std::string_view name, std::string_view value) {
    if (phase_ != RequestPhase::NoRequest) throw Invalid(cSide, CHILDWORKER_HERE);
    verifyChildRunning();
    PipeInterface::MsgHeader setting("set");
    setting.addAttribute("name", name);
    setting.addAttribute("value", value);
    PipeInterface::MsgHeader answer;
    if (xchgHeadersWithIdleTimeout(setting, answer, IdleRestartBehavior::DontRestart)) return;
    requireReply(answer, "setOK");
}

// ---- Termination

void Manager::terminateChild() {
    doTerminateChild(ThrowBehavior::Throw);
}

void Manager::doTerminateChild(ThrowBehavior behavior) {
    switch (childState_) {
    case ChildState::NoChild:
        return;
    case ChildState::Disconnected:
        if (!processExists(childPid_))
            reset();
        else if (behavior == ThrowBehavior::Throw)
            throw ChildDisconnected(cSide, CHILDWORKER_HERE, childPid_);
        return;
    case ChildState::Running:
        break;
    }
    if (behavior == ThrowBehavior::DontThrow) {
        try {
            terminateRunningChild();
        } catch (const Error&) {
        } catch (const std::exception&) {
        }
        return;
    }
    ChildDisconnector guard(*this);
    terminateRunningChild();
    guard.disarm();
}

void Manager::terminateRunningChild() {
    bool closed = false;
    try {
        pipe_.write(cTerminateSize, cDie);
    } catch (const PipeClosed&) {
        closed = true;
    } catch (const ShortWrite&) {
        if (!idleTimeoutDetected()) throw;
        reset();
        return;
    }
    if (closed) {
        if (!idleTimeoutDetected()) {
            errno = EPIPE;
            throw WriteSyscallFailed(cSide, CHILDWORKER_HERE, cDie, cTerminateSize);
        }
        reset();
        return;
    }
    char bytes[cTerminateSize];
    std::size_t got = 0;
    try {
        got =
            pipe_.doRead(sizeof bytes, bytes, PipeInterface::BlockBehavior::Wait, headerTimeoutMs);
    } catch (const Timeout&) {
        throw ChildUnresponsive(cSide, CHILDWORKER_HERE);
    }
    if (got != cTerminateSize || std::memcmp(bytes, cBye, cTerminateSize) != 0)
        throw ProtocolError(cSide, CHILDWORKER_HERE, bytes, bytes + got);
    reset();
    awaitFormerChildren();
}

} // namespace ChildWorker
