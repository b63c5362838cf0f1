// Acting as the user of an X program under a test's own Xvfb: finding its windows and their
// trees, moving the pointer, clicking and typing with xdotool, reading a text back by selecting
// it with the mouse and asking xclip for the selection, and keeping screenshots. No window
// manager runs: keyboard input goes to the window under the pointer.
//
//     Testing::XDesktop desktop(server, artefacts);
//     desktop.ClickCentre(desktop.Tree(window).children.at(0));
//     desktop.Screenshot("after-click");   // artefacts/after-click.png, "1024x768"
//
// The programs are Debian's (xdotool, xclip, x11-utils, imagemagick); Unavailable() tells a test
// to skip when one is not installed.
#pragma once

#include "testing/XvfbServer.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Testing {

// Bound on waiting for a state of a window; only a failing test comes near it.
constexpr auto cXPatience = std::chrono::seconds(120);

// A window's inside, in screen coordinates.
struct Box {
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
};

// A window and the boxes of its children, two levels down (a shell's widget, and that widget's
// children in the order xwininfo lists them).
struct WindowTree {
    std::string id;
    Box box;
    std::vector<Box> children;
};

class XDesktop {
public:
    // Why the server or one of the user's programs cannot run here, or empty.
    static std::string Unavailable();

    // Acts on `server`, which must outlive the object; screenshots go to `artefacts`.
    XDesktop(const XvfbServer& server, std::string artefacts);

    // The windows xdotool finds with `criteria` ("--onlyvisible", "--class", "ovk"), as decimal
    // ids.
    std::vector<std::string> Search(const std::vector<std::string>& criteria) const;
    // A window tree as xwininfo shows it.
    WindowTree Tree(const std::string& window) const;
    // The window's title.
    std::string Name(const std::string& window) const;
    // Moves a top-level window (there is no window manager to refuse).
    void Move(const std::string& window, long x, long y) const;

    void PointAt(const Box& box) const;
    void Click(const Box& box, long dx, long dy, int button = 1) const;
    void ClickCentre(const Box& box) const { Click(box, box.width / 2, box.height / 2); }
    // Keys in xdotool's names ("ctrl+a", "Return").
    void Key(const std::vector<std::string>& keys) const;
    void Type(const std::string& text) const;

    // Selects the text from (fromX, fromY) to (toX, toY) inside `box` with a button-1 click and
    // a button-3 click, and reads the primary selection; none when nobody owns a selection within
    // cXPatience (`why` then tells xclip's complaint).
    std::optional<std::string> ReadSelection(const Box& box, long fromX, long fromY, long toX,
                                             long toY, std::string* why = nullptr) const;

    // Takes a screenshot of the whole screen as `name`.png among the artefacts and returns its
    // size as identify reports it ("1024x768").
    std::string Screenshot(const std::string& name) const;

    // Runs an X client of the server to its end; one still running after `timeout` is killed.
    ProgramRun Run(const std::vector<std::string>& arguments,
                   std::chrono::milliseconds timeout = cXPatience) const;

private:
    const XvfbServer& server_;
    std::string artefacts_;
    // When the last click was made.
    mutable std::chrono::steady_clock::time_point lastClick_;
};

// The non-empty lines of `text`.
std::vector<std::string> NonEmptyLines(const std::string& text);

} // namespace Testing
