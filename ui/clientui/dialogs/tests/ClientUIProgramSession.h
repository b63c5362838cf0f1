// The built XZELClientUI run as the agent runs it: its standard input and output on the pipes of
// a fake agent, its display a test's own Xvfb (1280x1024), its windows driven by a
// Testing::XDesktop. The program is ended by the test, by process id, also when a test fails.
#pragma once

#include "testing/XDesktop.h"
#include "testing/XvfbServer.h"
#include "ui/clientui/tests/FakeAgent.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ClientUITesting {

class ClientUIProgramSession {
public:
    // Why the session cannot run here, or empty.
    static std::string Unavailable();

    // Starts Xvfb, with `fontPath` in place of its font folders when not empty; the artefacts
    // (the program's error output, Xvfb's log, screenshots) go to `artefacts`, which is made
    // afresh.
    explicit ClientUIProgramSession(const std::string& artefacts, const std::string& fontPath = "");
    ~ClientUIProgramSession();

    // How to start the program.
    struct Start {
        std::string locale = "C.UTF-8";
        // Replaces the server's display when not empty.
        std::string display;
        // The test build that records its list changes, to ListRecord().
        bool recordLists = false;
        // The program's arguments after its name (the toolkit's options).
        std::vector<std::string> arguments;
        // Without address randomisation, for reading its widgets over editres: the toolkit names
        // a widget by the low half of its address, and one at or above 2^31 is not found again.
        bool fixedAddresses = false;
        // Another build of the program (a path in the build tree) when not empty.
        std::string program;
    };
    void Launch(const Start& start);
    void Launch(const std::string& locale, const std::string& display = "") {
        Start start;
        start.locale = locale;
        start.display = display;
        Launch(start);
    }
    // The record of the list changes of the recording build.
    std::string ListRecord() const { return artefacts_ + "/lists.txt"; }

    FakeAgent& Agent() { return *agent_; }
    const Testing::XDesktop& Desktop() const { return *desktop_; }
    // The test's own server, for a test client of its own.
    const Testing::XvfbServer& Server() const { return *server_; }
    const std::string& Artefacts() const { return artefacts_; }
    // A folder for the program's base directory.
    std::string BaseFolder() const { return artefacts_ + "/base"; }

    // Stops the X server (the program loses its display).
    void StopServer();

    // The program's wait status once it has ended within `timeout`, or none.
    std::optional<int> WaitForEnd(std::chrono::milliseconds timeout);
    // The program's standard error so far.
    std::string Errors() const;

    // The dialog's window, once it shows; empty when it does not come within the patience.
    std::string AwaitDialog() const;
    // The first document the agent reads whose text holds `marker`, within the patience; the
    // documents before it are skipped. Empty when none comes.
    std::string AwaitDocument(const std::string& marker);

private:
    std::string artefacts_;
    std::optional<Testing::XvfbServer> server_;
    std::optional<Testing::XDesktop> desktop_;
    // Made after the server, which would otherwise hold a copy of the agent's writing end and
    // keep the program's input open after the agent has closed it.
    std::optional<FakeAgent> agent_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Whether a wait status is a normal exit with `code`.
bool ExitedWith(const std::optional<int>& status, int code);

} // namespace ClientUITesting
