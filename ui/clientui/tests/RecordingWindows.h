// The windows of the user-interface program as a test sees them: every call is recorded in order
// as one line, and the action request dialog keeps the shown and enabled states the X dialog has
// (a show builds it enabled unless it is shown already, a disable stops its refreshes), so that the
// handling meets the same answers as in the program.
#pragma once

#include "ui/clientui/ClientUIWindows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ClientUITesting {

class RecordingWindows : public ActionRequestDialogWindow,
                         public ActionDetailsWindows,
                         public MessageWindows,
                         public QuietModeWindow {
public:
    ClientUIWindows Windows() { return ClientUIWindows{*this, *this, *this, *this}; }

    // The calls since the last Take, one line each.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(calls_);
        return taken;
    }

    void UnixApp_ShowActionRequestDialog(bool, TimeInterval remindInterval,
                                         bool allowSnooze) override {
        // As the dialog does: a show while it is shown changes nothing.
        if (shown_) return;
        calls_.push_back("ShowActionRequest " +
                         std::to_string(remindInterval.Microseconds() / 1000000) + "s" +
                         (allowSnooze ? " snooze" : ""));
        shown_ = true;
        enabled_ = true;
    }
    bool IsActionRequestDialogShown() const override { return shown_; }
    void HideActionRequestDialog() override {
        calls_.push_back("HideActionRequest");
        shown_ = false;
    }
    void UpdateActionRequestDialog() override {
        if (shown_ && enabled_) calls_.push_back("UpdateActionRequest");
    }
    void DisableActionRequestDialog() override {
        calls_.push_back("DisableActionRequest");
        enabled_ = false;
    }
    void EnableActionRequestDialog() override {
        calls_.push_back("EnableActionRequest");
        enabled_ = true;
    }
    bool IsActionRequestDialogEnabled() const override { return enabled_; }

    void ShowActionDetailsDialog(std::uint64_t id) override {
        calls_.push_back("ShowActionDetails " + std::to_string(id));
    }
    void ShowConfirmationRequestDialog(std::uint64_t id) override {
        calls_.push_back("ShowConfirmation " + std::to_string(id));
    }

    void ShowMessageDialog(const MessageRequest& request, bool persistent, bool topmost) override {
        calls_.push_back("ShowMessage " + std::to_string(request.id) +
                         (persistent ? " persistent" : "") + (topmost ? " topmost" : ""));
    }
    void RemoveMessageDialog(std::uint64_t id) override {
        calls_.push_back("RemoveMessage " + std::to_string(id));
    }
    void RemoveTimedoutMessageDialogs() override { ++timeoutSweeps; }

    void ShowQuietModeDialog(Instant start, Instant end) override {
        calls_.push_back("ShowQuietMode " + std::to_string(start.Microseconds() / 1000000) + " " +
                         std::to_string(end.Microseconds() / 1000000));
    }
    void RemoveQuietModeDialog() override { calls_.push_back("RemoveQuietMode"); }

    int timeoutSweeps = 0;

private:
    std::vector<std::string> calls_;
    bool shown_ = false;
    bool enabled_ = false;
};

} // namespace ClientUITesting
