// The record of calls to the windows not drawn yet.
#include "ui/clientui/dialogs/PendingWindows.h"

void PendingWindows::ShowActionDetailsDialog(std::uint64_t actionID) {
    calls_.push_back("ShowActionDetailsDialog " + std::to_string(actionID));
}

void PendingWindows::ShowConfirmationRequestDialog(std::uint64_t actionID) {
    calls_.push_back("ShowConfirmationRequestDialog " + std::to_string(actionID));
}

void PendingWindows::ShowMessageDialog(const MessageRequest& request, bool, bool) {
    calls_.push_back("ShowMessageDialog " + std::to_string(request.id));
}

void PendingWindows::RemoveMessageDialog(std::uint64_t id) {
    calls_.push_back("RemoveMessageDialog " + std::to_string(id));
}

void PendingWindows::ShowQuietModeDialog(Instant, Instant) {
    calls_.push_back("ShowQuietModeDialog");
}

void PendingWindows::RemoveQuietModeDialog() {
    calls_.push_back("RemoveQuietModeDialog");
}
