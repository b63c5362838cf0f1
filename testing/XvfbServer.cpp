// Starting Xvfb with -displayfd (the server picks a free display and writes its number to a pipe),
// giving it a fresh cookie through xauth, and waiting until xdpyinfo answers.
#include "testing/XvfbServer.h"

#include "testing/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

// Gives a test an X server of its own and runs programs as its clients. The constructor makes one
// cookie, stores it for the server, starts the server to learn its display, then stores the same
// cookie for clients and probes until one gets through. From then on display_ and clientAuthority_
// are what each client run needs, and pid_ is what Stop needs. Every program but the server itself
// goes through RunCapturing.
extern char** environ;

namespace Testing {
namespace {

// Bounds on starting: only a broken or very busy machine comes near them.
constexpr auto cStartPatience = std::chrono::seconds(60);
// Stop can spend this twice, once after SIGTERM and once after SIGKILL.
constexpr auto cStopPatience = std::chrono::seconds(20);

// An empty path counts as not installed, and the first missing program in this order is the one
// Unavailable names.
const char* const cPrograms[][2] = {
    {ZEL_XVFB_PROGRAM, "Xvfb (package xvfb)"},
    {ZEL_XAUTH_PROGRAM, "xauth (package xauth)"},
    {ZEL_XDPYINFO_PROGRAM, "xdpyinfo (package x11-utils)"},
};

// The pointers borrow the strings' memory, so `texts` must stay alive and unchanged until the
// spawn is done. Two texts give three pointers, the last one null, which marks the end for the
// spawned program.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// A file that cannot be opened reads as empty text, with no error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh MIT-MAGIC-COOKIE-1: 16 random bytes in hexadecimal.
std::string MakeCookie() {
    std::ifstream random("/dev/urandom", std::ios::binary);
    unsigned char bytes[16] = {};
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    if (!random) throw std::runtime_error("cannot read /dev/urandom");
    std::string hex;
    // Two digits and the terminating null. The padding in %02x turns 7 into "07", so the cookie is
    // 32 characters whatever the bytes are.
    char digits[3];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

// The wait status of `pid` within `timeout`, or none; a child that ends is reaped.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        // This is the raw wait status, not the exit code: an exit with 1 arrives as 256 on Linux.
        // Zero still means a clean exit.
        if (ended == pid) return status;
        // With no such child to wait for, -1 tells callers that nothing is running any more, and
        // being non-zero it also reads as a failure.
        if (ended < 0 && errno != EINTR) return -1;
        // Tested after waitpid, so even a zero timeout looks at the child once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Adds `cookie` for `display` to the authority file `file` (made when missing).
void AddCookie(const std::string& file, const std::string& display, const std::string& cookie) {
    const ProgramRun added =
        RunCapturing({ZEL_XAUTH_PROGRAM, "-q", "-f", file, "add", display, ".", cookie},
                     CurrentEnvironment(), cStartPatience);
    if (added.status != 0) throw std::runtime_error("xauth failed: " + added.errors);
}

} // namespace

// Output goes to files instead of pipes, so a program that writes a lot cannot block on a full
// pipe while this process only waits for it.
ProgramRun RunCapturing(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment,
                        std::chrono::milliseconds timeout) {
    // These are arrays because mkstemp writes the final name into them; the names are used again
    // for reading and unlinking.
    char outTemplate[] = "/tmp/zelrun-out.XXXXXX";
    char errTemplate[] = "/tmp/zelrun-err.XXXXXX";
    const int out = ::mkstemp(outTemplate);
    const int err = ::mkstemp(errTemplate);
    if (out < 0 || err < 0) throw std::runtime_error("cannot make the output files of a program");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its standard input gets end of file at once instead of the test's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    pid_t pid = -1;
    // No PATH search happens here, so the first argument has to be a path. The error is the return
    // value, not errno.
    const int error =
        posix_spawn(&pid, arguments.at(0).c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out);
    ::close(err);
    ProgramRun run;
    if (error == 0) {
        if (const std::optional<int> status = WaitFor(pid, timeout)) {
            run.status = *status;
        } else {
            ::kill(pid, SIGKILL);
            // Reaps the killed child so that no zombie stays; its status is dropped, and
            // run.status keeps its initial value.
            WaitFor(pid, cStopPatience);
        }
    } else {
        run.errors = "cannot start " + arguments[0] + ": " + std::strerror(error);
    }
    run.output += ReadAll(outTemplate);
    // Appended, because errors may already hold the "cannot start" message. What a killed program
    // wrote before its end is returned as well.
    run.errors += ReadAll(errTemplate);
    ::unlink(outTemplate);
    ::unlink(errTemplate);
    return run;
}

std::string XvfbServer::Unavailable() {
    for (const auto& [path, name] : cPrograms)
        if (*path == '\0' || ::access(path, X_OK) != 0)
            return std::string(name) + " is not installed";
    return "";
}

XvfbServer::XvfbServer(const std::string& folder, ScreenSize size, const std::string& fontPath)
    : folder_(folder), clientAuthority_(folder + "/client.xauth") {
    const std::string cookie = MakeCookie();
    // The server loads every cookie of its file, whatever display the entry names.
    const std::string serverAuthority = folder_ + "/server.xauth";
    // The display number is not known before the server runs, so ":0" only fills the field.
    AddCookie(serverAuthority, ":0", cookie);
    Start(serverAuthority, size, fontPath);
    // Clients look their cookie up by display, so this entry has to wait for Start. If either call
    // throws, the destructor will not run for the half-built object, so the server is stopped
    // here.
    try {
        AddCookie(clientAuthority_, display_, cookie);
        WaitUntilAnswering();
    } catch (...) {
        Stop();
        throw;
    }
}

void XvfbServer::Start(const std::string& serverAuthority, ScreenSize size,
                       const std::string& fontPath) {
    if (size.width <= 0 || size.height <= 0) throw std::runtime_error("an empty screen size");
    int pipeEnds[2];
    // Close-on-exec keeps both ends out of spawned programs; the copy made as descriptor 3 below
    // loses that flag and reaches the server.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string log = folder_ + "/xvfb.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The number must match the "3" given to -displayfd.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
    // -noreset: the server would otherwise start afresh, refusing connections for a moment, each
    // time its last client leaves.
    const std::string screen =
        std::to_string(size.width) + "x" + std::to_string(size.height) + "x24";
    std::vector<std::string> arguments = {
        ZEL_XVFB_PROGRAM, "-displayfd",    "3",       "-nolisten", "tcp", "-noreset",
        "-auth",          serverAuthority, "-screen", "0",         screen};
    if (!fontPath.empty()) arguments.insert(arguments.end(), {"-fp", fontPath});
    std::vector<char*> argv = Pointers(arguments);
    // Kept in a named variable because envp points into it.
    const std::vector<std::string> environment = CurrentEnvironment();
    std::vector<char*> envp = Pointers(environment);
    const int error =
        posix_spawn(&pid_, ZEL_XVFB_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (error != 0) {
        ::close(pipeEnds[0]);
        // A failed spawn leaves pid_ unspecified, and Stop must not signal some other process.
        pid_ = -1;
        throw std::runtime_error(std::string("cannot start Xvfb: ") + std::strerror(error));
    }

    // The server writes its display number and a line feed once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + cStartPatience;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{pipeEnds[0], POLLIN, 0};
        // The short poll brings the loop back to its deadline check ten times a second; a timeout
        // and an interrupted call are treated alike.
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t length = ::read(pipeEnds[0], buffer, sizeof buffer);
        // This process has closed its own write end, so a server that dies early shows up here as
        // end of file instead of using up the whole wait.
        if (length <= 0) break;
        number.append(buffer, static_cast<std::size_t>(length));
    }
    ::close(pipeEnds[0]);
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb gave no display number; its log: " + ReadAll(log));
    // "99" and a line feed become ":99".
    display_ = ":" + number.substr(0, number.find('\n'));
}

// Needs display_ and the client's cookie in place, since the probe is an ordinary client run.
void XvfbServer::WaitUntilAnswering() const {
    const auto deadline = std::chrono::steady_clock::now() + cStartPatience;
    ProgramRun probe;
    while (std::chrono::steady_clock::now() < deadline) {
        // A probe begun just before the deadline may still take its ten seconds, so the whole wait
        // can pass cStartPatience.
        probe = Run({ZEL_XDPYINFO_PROGRAM}, std::chrono::seconds(10));
        if (probe.status == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("Xvfb on " + display_ + " does not answer: " + probe.errors);
}

XvfbServer::~XvfbServer() {
    Stop();
}

void XvfbServer::Stop() {
    // The guard matters: kill with -1 would signal every process this user may signal. Resetting
    // pid_ below makes a second Stop harmless to other processes.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // SIGTERM first lets the server remove its own lock and socket files; SIGKILL would leave
        // them behind.
        if (!WaitFor(pid_, cStopPatience)) {
            ::kill(pid_, SIGKILL);
            WaitFor(pid_, cStopPatience);
        }
        pid_ = -1;
    }
    ::unlink(clientAuthority_.c_str());
    ::unlink((folder_ + "/server.xauth").c_str());
}

std::vector<std::string> XvfbServer::ClientEnvironment(const std::string& locale) const {
    std::vector<std::string> environment = ServiceEnvironment(locale);
    // Old entries have to go, because getenv returns the first match and would prefer them to the
    // ones appended below.
    std::erase_if(environment, [](const std::string& entry) {
        return entry.starts_with("DISPLAY=") || entry.starts_with("XAUTHORITY=");
    });
    environment.push_back("DISPLAY=" + display_);
    environment.push_back("XAUTHORITY=" + clientAuthority_);
    return environment;
}

// WaitUntilAnswering and XDesktop both come through here, so their programs share one display,
// cookie and locale.
ProgramRun XvfbServer::Run(const std::vector<std::string>& arguments,
                           std::chrono::milliseconds timeout) const {
    return RunCapturing(arguments, ClientEnvironment("C.UTF-8"), timeout);
}

} // namespace Testing
