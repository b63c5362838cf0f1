// The windows that XZELClientUI does not draw yet (the action details and confirmation dialogs,
// the message windows and the quiet-mode notice): each call is kept in a record, so that the
// message handling runs as it will with them and a test can see what would have been shown.
#pragma once

#include "ui/clientui/ClientUIWindows.h"

#include <string>
#include <vector>

class PendingWindows final : public ActionDetailsWindows,
                             public MessageWindows,
                             public QuietModeWindow {
public:
    void ShowActionDetailsDialog(std::uint64_t actionID) override;
    void ShowConfirmationRequestDialog(std::uint64_t actionID) override;
    void ShowMessageDialog(const MessageRequest& request, bool persistent, bool topmost) override;
    void RemoveMessageDialog(std::uint64_t id) override;
    void RemoveTimedoutMessageDialogs() override {}
    void ShowQuietModeDialog(Instant start, Instant end) override;
    void RemoveQuietModeDialog() override;

    // "ShowActionDetailsDialog 7", "ShowMessageDialog 3", ... in call order.
    const std::vector<std::string>& Calls() const { return calls_; }

private:
    std::vector<std::string> calls_;
};
