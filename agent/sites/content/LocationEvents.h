// LocationEvents: what the content store tells the agent about a message location whose
// user-read, trash or relevance state changes: the agent log's lines, the action manager and the
// user interface's change count. The agent installs its events at start-up and requires them; a
// program or test without them is told nothing.
#pragma once

#include <cstdint>

class MessageLocation;

class LocationEvents {
public:
    virtual ~LocationEvents() = default;

    // The message is being marked read or unread (before its notation changes).
    virtual void UserRead(const MessageLocation&, bool read) = 0;
    // The message is being deleted to the trash or restored (before its notation changes).
    virtual void InTrash(const MessageLocation&, bool deleted) = 0;
    // A leaf or a multi-action group leader became relevant or not (after its notation changed):
    // `plainContent` for a message that is neither a group leader nor an action, `reason` the
    // relevance log reason (0 evaluation, 1 removed with its site, 2 restricted evaluation,
    // 3 monitoring).
    virtual void Relevant(MessageLocation&, bool relevant, bool plainContent,
                          std::uint32_t reason) = 0;

    // Installs `events` (null: none); it must outlive its installation.
    static void Install(LocationEvents* events);
    // The installed events; null when none are.
    static LocationEvents* Installed();
};
