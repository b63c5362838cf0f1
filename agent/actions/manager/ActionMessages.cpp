// The completion message, the restart command an action includes, its issue date and the
// user-interface login lines.
#include "agent/actions/manager/ActionMessages.h"

#include "agent/actions/manager/RestartLine.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "agent/control/log/AgentLog.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportSelection.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "agent/ui/channel/IOChannelStatus.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/text/timeparse/TextToTime.h"

#include <exception>
#include <new>

// Prepares the texts shown or logged around an action's run. SetCompletionStrings decodes an
// action's title and text through PercentDecodedUIText and keeps them on its relevant-action item.
// SendCompletionMessage later finds an item by action id with FindRelevantLeafOrLeader and builds
// the user message from the kept strings, so they have to be stored before it is called. The login
// lines are made from a channel status and a user name, with no part in that path.
std::string PercentDecodedUIText(std::string_view text, const IANANamedTextEncoding& encoding) {
    if (text.find('%') == std::string_view::npos) return std::string(text);
    try {
        return UTF8ToStd(
            PercentDecodeToUTF8WithEncoding(StdToUTF8Ref(text), encoding, CharacterSet::Substitute)
                .Ref());
    } catch (const std::bad_alloc&) {
        // Running out of memory is passed on; without this handler the one below would take it for
        // text that cannot be decoded.
        throw;
    } catch (...) {
        return std::string(text);
    }
}

void SetCompletionStrings(RelevantActionList& list, std::uint32_t index, std::uint64_t actionId,
                          std::string_view title, std::string_view text,
                          const IANANamedTextEncoding& encoding) {
    list.FindRelevantActionInSet(index, actionId)
        .SetCompletionStrings(PercentDecodedUIText(title, encoding),
                              PercentDecodedUIText(text, encoding));
}

// Takes the items in list order and passes over one whose index lies outside the advice list,
// because the leaf test indexes that list. The pointer returned leads to the entry in the relevant
// list itself, not to a copy, so it must not be kept beyond that entry.
RelevantActionItem* FindRelevantLeafOrLeader(RelevantActionList& list, std::uint64_t actionId) {
    ContentAdviceList& advice = ManagerAdviceList();
    for (const RelevantActionItem& item : list.Entries()) {
        if (item.actionId != actionId || item.index >= advice.Count()) continue;
        if (advice.IsLeafOrGroupLeader(advice[item.index], item.index))
            return const_cast<RelevantActionItem*>(&item);
    }
    return nullptr;
}

// Writes nothing while completion dialogs are suppressed. Otherwise the user interface gets either
// a full message, when the item has both strings, or a removal for the same action id. A title
// without a text therefore also ends in a removal.
void ActionManager::SendCompletionMessage(std::uint64_t actionId) {
    if (GetSuppressCompletionDialog()) return;
    const RelevantActionItem* item = FindRelevantLeafOrLeader(RelevantActions(), actionId);
    // An action without an item has no completion strings to show.
    if (item == nullptr || item->completionText.empty() || item->completionText2.empty()) {
        WriteToIOMan(std::make_unique<UIRemoveMessageData>(actionId));
        return;
    }
    auto message = std::make_unique<UIMessageData>();
    message->messageId = actionId;
    message->title = item->completionText;
    message->message = item->completionText2;
    try {
        message->actionState = ReportManager::GetLastActionStateString(actionId);
    } catch (const ReportFileUnreadable&) {
        // No state was reported for the action yet: the message goes without one.
    }
    message->timeout = GetCompletionDialogTimeoutSeconds();
    message->completion = true;
    message->remoteConsoles = true;
    WriteToIOMan(std::move(message));
}

std::uint32_t ActionManager::IncludedRestartCommand(std::uint32_t given, const ActionData& action,
                                                    std::uint32_t delaySeconds, bool& hasDelay,
                                                    std::uint32_t& delayOut) const {
    ActionShellParser::CommandType type = 0;
    std::uint32_t delay = delaySeconds;
    bool foundDelay = hasDelay;
    if (!action.postActionShutdown.empty())
        GetRestartTypeAndDelay(action.postActionShutdown, type, delay, foundDelay);
    if (given == 0) return type;
    hasDelay = foundDelay;
    delayOut = delay;
    return 0;
}

// `valid` is set to true here but never to false: without the parameter it keeps the caller's
// value and a default Instant is returned, so the caller has to start it at false. It is set after
// the parse, so a parse that throws leaves it alone.
Instant ActionManager::GetActionIssueDate(const ActionData& action, bool& valid) const {
    std::string_view text;
    bool secure = false;
    if (!action.parameters.Find("action issue date", text, secure)) return Instant();
    const Instant issued(TextToTime(StdToUTF8Ref(text)));
    valid = true;
    return issued;
}

// The four named codes return a fixed line. Any other code goes on to a line that joins code and
// error with a dot, as in "(40.5)" for an unnamed code 40 with error 5, and ends with a retry
// notice.
std::string LoginMessageLine(const IOChannelStatus& status, std::string_view userName, bool login) {
    const std::string user = "user '" + std::string(userName) + "'";
    switch (status.code) {
    case IOChannelStatusCode::started:
        return login ? "User interface process started for " + user
                     : "User interface session ended for " + user;
    case IOChannelStatusCode::disabled:
        return "User interface process disabled for " + user;
    case IOChannelStatusCode::versionMismatch:
        return "User interface version does not match the agent version";
    case IOChannelStatusCode::noUserInterface:
        return "User interface process for " + user +
               " was not launched because this OS has no UI.";
    default:
        break;
    }
    std::string line = !login                      ? "User interface process ended ("
                       : status.failedBeforeLaunch ? "User interface process unable to launch ("
                                                   : "User interface process failed after launch (";
    line += std::to_string(static_cast<std::uint32_t>(status.code)) + "." +
            std::to_string(status.error) + ") for " + user;
    // The count of tries is looked at first, so from the second try on the line says 24 hours even
    // when the process failed before launch. Below that, the flag chooses between 30 seconds and 5
    // minutes.
    if (status.tries >= 2)
        line += ".  Final attempt failed.  Retry in 24 hours.";
    else if (status.failedBeforeLaunch)
        line += ".  Retrying every 30 seconds.";
    else
        line += ".  Retry in 5 minutes.";
    return line;
}

void LoginMessage(const IOChannelStatus& status, std::string_view userName, bool login) {
    Log::MakeEntry(LoginMessageLine(status, userName, login));
}
