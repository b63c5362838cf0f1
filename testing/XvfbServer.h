// An X server of a test's own: Xvfb on a display number it picks itself, reachable only through
// its local socket (-nolisten tcp) and only with the cookie in an authority file of the test.
// The server is stopped when the object goes.
//
//     Testing::XvfbServer server(folder);                // waits until xdpyinfo answers
//     auto result = server.Run({"/usr/bin/xdotool", "search", "--class", "ovk"});
//
// The programs are Debian's (xvfb, xauth, x11-utils); Unavailable() tells a test to skip when
// one is not installed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace Testing {

// The outcome of a program run to its end.
struct ProgramRun {
    int status = -1;    // the wait status; -1 when it had to be killed
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs `arguments[0]` (a path) with `environment` to its end, its standard input /dev/null;
// one still running after `timeout` is killed.
ProgramRun RunCapturing(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment,
                        std::chrono::milliseconds timeout);

// The size of the server's one screen, in pixels.
struct ScreenSize {
    int width = 1024;
    int height = 768;
};

class XvfbServer {
public:
    // Why no server can be started here (a program that is not installed), or empty.
    static std::string Unavailable();

    // Starts the server with one screen of `size` and depth 24; its authority files and its log
    // go to `folder`, which must exist. A `fontPath` replaces the server's own font folders (the
    // server keeps its built-in fonts whatever the path). Throws std::runtime_error when it does
    // not answer in time.
    explicit XvfbServer(const std::string& folder, ScreenSize size = {},
                        const std::string& fontPath = "");
    // Stops the server and waits for its end.
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N".
    const std::string& Display() const { return display_; }
    // The authority file a client needs.
    const std::string& Authority() const { return clientAuthority_; }
    // ServiceEnvironment(locale) with DISPLAY and XAUTHORITY for this server.
    std::vector<std::string> ClientEnvironment(const std::string& locale) const;
    // Runs an X client of this server to its end, in the C.UTF-8 locale.
    ProgramRun Run(const std::vector<std::string>& arguments,
                   std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

private:
    void Start(const std::string& serverAuthority, ScreenSize size, const std::string& fontPath);
    void WaitUntilAnswering() const;
    void Stop();

    std::string folder_;
    std::string display_;
    std::string clientAuthority_;
    pid_t pid_ = -1;
};

} // namespace Testing
