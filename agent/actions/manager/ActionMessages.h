// ActionMessages: the small texts around an action's run. The completion message that console
// users see when an action ends (its strings kept on the relevant-action item when the action
// starts) and the agent log lines about user-interface processes starting, ending and failing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class IANANamedTextEncoding;
class RelevantActionList;
struct IOChannelStatus;
struct RelevantActionItem;

// A text an action gives its users, percent-decoded from `encoding` to UTF-8 (characters that
// do not convert are replaced); `text` as it stands when it cannot be decoded at all.
std::string PercentDecodedUIText(std::string_view text, const IANANamedTextEncoding& encoding);

// Stores on the item of (index, actionId) the completion title and text, decoded as
// PercentDecodedUIText does. RelevantActionNotFound when the list has no such item.
void SetCompletionStrings(RelevantActionList& list, std::uint32_t index, std::uint64_t actionId,
                          std::string_view title, std::string_view text,
                          const IANANamedTextEncoding& encoding);

// The first item of `actionId` whose message is a leaf or a group leader; null when none is.
RelevantActionItem* FindRelevantLeafOrLeader(RelevantActionList& list, std::uint64_t actionId);

// The agent log line about a user-interface process of `userName`: started or failed to start
// (`login`), or ended.
std::string LoginMessageLine(const IOChannelStatus& status, std::string_view userName, bool login);
// Writes LoginMessageLine to the agent log.
void LoginMessage(const IOChannelStatus& status, std::string_view userName, bool login);
