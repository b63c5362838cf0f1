// A user-interface program without X for the tests that run it under the agent's user-interface
// manager: the program's logic on its standard input and output, driven by a timer of 200 ms, with
// a user who takes every action as soon as the action request dialog shows it. Its argument, when
// given, names a file to which it appends a line once it is initialised (with its process ID and
// its base directory) and one line per window call. It ends with status 0 when the agent closes the
// pipe.
#include "ui/clientui/ClientUIProgram.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace {

class ScriptedUser : public ActionRequestDialogWindow,
                     public ActionDetailsWindows,
                     public MessageWindows,
                     public QuietModeWindow {
public:
    ScriptedUser(ClientUIProgram& program, std::string log)
        : program_(program), log_(std::move(log)) {}

    ClientUIWindows Windows() { return ClientUIWindows{*this, *this, *this, *this}; }

    void UnixApp_ShowActionRequestDialog(bool, TimeInterval, bool) override {
        if (!shown_) Note("ShowActionRequest");
        shown_ = true;
        TakeWhatIsShown();
    }
    bool IsActionRequestDialogShown() const override { return shown_; }
    void HideActionRequestDialog() override { shown_ = false; }
    void UpdateActionRequestDialog() override {
        if (shown_) TakeWhatIsShown();
    }
    void DisableActionRequestDialog() override {}
    void EnableActionRequestDialog() override {}
    bool IsActionRequestDialogEnabled() const override { return true; }
    void ShowActionDetailsDialog(std::uint64_t) override {}
    void ShowConfirmationRequestDialog(std::uint64_t) override {}
    void ShowMessageDialog(const MessageRequest& request, bool, bool) override {
        Note("ShowMessage " + std::to_string(request.id));
    }
    void RemoveMessageDialog(std::uint64_t id) override {
        Note("RemoveMessage " + std::to_string(id));
    }
    void RemoveTimedoutMessageDialogs() override {}
    void ShowQuietModeDialog(Instant, Instant) override { Note("ShowQuietMode"); }
    void RemoveQuietModeDialog() override {}

    void Note(const std::string& line) {
        if (log_.empty()) return;
        std::ofstream(log_, std::ios::app) << line << "\n";
    }

private:
    void TakeWhatIsShown() {
        for (const ActionRequest& action : program_.Actions()) {
            if (!taken_.insert(action.id).second) continue;
            Note("Take " + std::to_string(action.id) + " " +
                 EncodingCast<std::string>(action.title.Ref()));
            program_.CommandQueue().QueueCommand(UICommandType::TakeAction, action.id);
        }
    }
    ClientUIProgram& program_;
    std::string log_;
    bool shown_ = false;
    std::set<std::uint64_t> taken_;
};

} // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    UIMessageQueue readQ;
    UIMessageQueue writeQ;
    UICommandQueue commands;
    ClientUIProgram program(readQ, writeQ, commands);
    program.StartPipe(0, 1);
    if (!program.WaitForInit()) return 0;
    ScriptedUser user(program, argc > 1 ? argv[1] : "");
    user.Note("Initialized " + std::to_string(::getpid()) + " " +
              std::string(program.BaseDirectory().LibPath().begin()));
    program.SetWindows(user.Windows());
    bool quiet = false;
    while (!program.PipeKilled()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        program.TimerTick();
        if (program.InQuietMode() == quiet) continue;
        quiet = program.InQuietMode();
        user.Note(quiet ? "QuietMode on" : "QuietMode off");
    }
    return 0;
}
