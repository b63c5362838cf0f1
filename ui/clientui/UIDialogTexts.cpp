// The small windows' texts, looked up among the offered actions or made from a message.
#include "ui/clientui/UIDialogTexts.h"

#include "ui/clientui/UITexts.h"
#include "ui/clientui/UnixPlatformString.h"

namespace {

const ActionRequest* OfferedAction(const std::vector<ActionRequest>& actions, std::uint64_t id) {
    for (const ActionRequest& action : actions)
        if (action.id == id) return &action;
    return nullptr;
}

// Shown as the fallback text when the local encoding cannot hold it: the window still opens.
std::string DialogLocalText(const UStringRef<UTF8>& text) {
    return UnixPlatform::MakePlatformString(text);
}

} // namespace

std::string ActionDetailsText(const std::vector<ActionRequest>& actions, std::uint64_t id) {
    const ActionRequest* action = OfferedAction(actions, id);
    if (action == nullptr || !action->preview) return {};
    return DialogLocalText(action->preview->Ref());
}

ConfirmationTexts ConfirmationTextsFor(const std::vector<ActionRequest>& actions,
                                       std::uint64_t id) {
    const ActionRequest* action = OfferedAction(actions, id);
    if (action == nullptr) return {};
    ConfirmationTexts texts;
    texts.actionTitle = DialogLocalText(action->title.Ref());
    if (action->preActionMessage) texts.message = DialogLocalText(action->preActionMessage->Ref());
    return texts;
}

AutoUString<UTF8> GetMessageBody(const MessageRequest& request) {
    if (request.isCompletionMessage)
        return Translated(EncodingCast<UStringRef<UTF8>>("Action \"{actionTitle}\" has completed."),
                          request.title.Ref());
    return MakeUString(request.message.Ref());
}

AutoUString<UTF8> GetMessageTitle(const MessageRequest& request) {
    if (request.isCompletionMessage)
        return Translated(EncodingCast<UStringRef<UTF8>>("Tarnel notification:"));
    return MakeUString(request.title.Ref());
}

Instant MessageExpiry(const MessageRequest& request, Instant now) {
    if (!request.timeout) return Instant(0);
    Instant expiry = now;
    expiry += *request.timeout;
    return expiry;
}

bool MessageExpired(Instant expiry, Instant now) {
    return expiry != Instant(0) && !(now < expiry);
}
