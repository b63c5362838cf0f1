// What the small windows of XZELClientUI show: the script preview and the confirmation of an
// offered action, the texts of a message window and when it closes by itself. The texts for the
// widgets are in the local 8-bit encoding; the message texts are UTF-8.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "foundation/core/time/Instant.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>
#include <string>
#include <vector>

// The preview of the first offered action with `id`; empty when none has the ID or it has no
// preview, so that a window never shows another action's script.
std::string ActionDetailsText(const std::vector<ActionRequest>& actions, std::uint64_t id);

// The title and the message that a confirmation shows for the first offered action with `id`;
// both empty when none has the ID, the message empty when the action asks no confirmation.
struct ConfirmationTexts {
    std::string actionTitle;
    std::string message;
};
ConfirmationTexts ConfirmationTextsFor(const std::vector<ActionRequest>& actions, std::uint64_t id);

// A completion message's body reads "Action \"{actionTitle}\" has completed." with the request's
// title, any other message's is its Message.
AutoUString<UTF8> GetMessageBody(const MessageRequest& request);
// A completion message's title is "Tarnel notification:", any other message's its Title.
AutoUString<UTF8> GetMessageTitle(const MessageRequest& request);

// When the window of `request` closes by itself, shown or updated at `now`: its time-out later,
// or Instant(0) (never) when it has none.
Instant MessageExpiry(const MessageRequest& request, Instant now);
// Whether a window with `expiry` is due to close at `now`.
bool MessageExpired(Instant expiry, Instant now);
