// Driving the built xovk under a test's own Xvfb, as a user would: the program runs in a private
// namespace with test folders for /var/opt, /etc/opt and /tmp; the test acts on its window
// through a Testing::XDesktop.
#pragma once

#include "testing/ChildProcess.h"
#include "testing/SourceTree.h"
#include "testing/XDesktop.h"
#include "testing/XvfbServer.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace XovkTesting {

// Bound on waiting for a state of the window; only a failing test comes near it.
constexpr auto cPatience = Testing::cXPatience;

using Testing::Box;
using Testing::WindowTree;

// How to start the program.
struct Start {
    std::string locale = "C.UTF-8";
    std::string program = Testing::BuildPath(XOVK_PROGRAM);
    bool readOnlyTmp = false;
    std::vector<std::string> arguments;   // after the test's own toolkit options
    std::vector<std::string> environment; // "NAME=value" entries added to the program's
};

class XovkSession {
public:
    // The reason the session cannot run here, or empty.
    static std::string Unavailable();

    // Starts Xvfb, with its log, the program's output and the screenshots in `artefacts`.
    explicit XovkSession(const std::string& artefacts);
    // Stops the program when it still runs, then Xvfb, and removes the test folders.
    ~XovkSession();

    // Starts the program and waits until its window is there; false (with a failure recorded)
    // when it does not come.
    bool Launch(const Start& start);

    // The test folders: the stand-ins of /var/opt, /etc/opt and /tmp, and the program's working
    // folder.
    const std::string& VarOpt() const { return varOpt_; }
    const std::string& EtcOpt() const { return etcOpt_; }
    const std::string& Tmp() const { return tmp_; }
    const std::string& Work() const { return work_; }
    // Writes a file in the working folder and returns its path.
    std::string WriteWorkFile(const std::string& name, const std::string& content) const;

    const std::string& MainWindow() const { return main_.id; }
    Box Quit() const { return widgets_.at(0); }
    Box Ovk() const { return widgets_.at(1); }
    Box FileName() const { return widgets_.at(2); }
    Box Open() const { return widgets_.at(3); }
    Box Text() const { return text_; }

    // A window tree as xwininfo shows it.
    WindowTree Tree(const std::string& window) const { return desktop_.Tree(window); }
    // Moves a top-level window (there is no window manager to refuse).
    void Move(const std::string& window, long x, long y) const { desktop_.Move(window, x, y); }
    // Moves the main window and finds its widgets again.
    void MoveMainWindow(long x, long y);

    void PointAt(const Box& box) const { desktop_.PointAt(box); }
    void Click(const Box& box, long dx, long dy, int button = 1) const {
        desktop_.Click(box, dx, dy, button);
    }
    void ClickCentre(const Box& box) const { desktop_.ClickCentre(box); }
    // Keys in xdotool's names ("ctrl+a", "Return").
    void Key(const std::vector<std::string>& keys) const { desktop_.Key(keys); }
    void Type(const std::string& text) const { desktop_.Type(text); }
    // Puts the pointer in the text area and the insertion point at the end of the text's last
    // line.
    void ToEndOfText() const;
    // Types at the end of the file name field.
    void TypeFileName(const std::string& text) const;
    // The text area's text, or the file name field's: selected with the mouse and read with
    // xclip. An empty text has no selection: reading it fails after cPatience.
    std::string ReadText() const;
    std::string ReadField() const;
    // Replaces the text area's text by loading it from a file through the file name field.
    void ReplaceText(const std::string& text);

    // The message boxes open now (top-level windows of the program other than its main window).
    std::vector<std::string> MessageBoxes() const;
    // The window's title.
    std::string Name(const std::string& window) const { return desktop_.Name(window); }
    // Runs an X client of the session's display to its end; one still running after `timeout`
    // is killed.
    Testing::ProgramRun Run(const std::vector<std::string>& arguments,
                            std::chrono::milliseconds timeout = cPatience) const {
        return desktop_.Run(arguments, timeout);
    }

    // Waits for the program's end; its wait status, or none when it still runs after cPatience.
    std::optional<int> WaitForEnd();
    // Whether the program still runs.
    bool Running();
    // The program's standard output and error so far.
    std::string Output() const;

    // Takes a screenshot of the whole screen as `name`.png among the artefacts and returns its
    // size as identify reports it ("1024x768").
    std::string Screenshot(const std::string& name) const { return desktop_.Screenshot(name); }

private:
    bool ReadLayout(const std::string& window);
    std::string ReadSelection(const Box& box, long fromX, long toX, long toY) const;

    std::string artefacts_;
    // The test folders, below the artefacts and not below /tmp, which the program does not see;
    // removed with the session.
    std::string root_;
    std::string varOpt_, etcOpt_, tmp_, work_;
    Testing::XvfbServer server_;
    Testing::XDesktop desktop_;
    std::optional<Testing::ChildProcess> program_;
    WindowTree main_;
    std::vector<Box> widgets_;
    Box text_;
    int files_ = 0;
};

} // namespace XovkTesting
