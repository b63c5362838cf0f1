// LocationEvents: what the content store tells the agent log and the user interface about a
// message location whose user-read or trash state changes. Start-up installs the agent's
// implementation; until then, and in programs without one, nothing is told.
#pragma once

#include <cstdint>

class MessageLocation;

class LocationEvents {
public:
    virtual ~LocationEvents() = default;

    // The message is being marked read or unread (before its notation changes).
    virtual void UserRead(const MessageLocation&, bool /*read*/) {}
    // The message is being deleted to the trash or restored (before its notation changes).
    virtual void InTrash(const MessageLocation&, bool /*deleted*/) {}
    // A leaf or a multi-action group leader became relevant or not (after its notation changed):
    // `plainContent` for a message that is neither a group leader nor an action, `reason` the
    // relevance log reason (0 evaluation, 1 removed with its site, 2 restricted evaluation,
    // 3 monitoring).
    virtual void Relevant(const MessageLocation&, bool /*relevant*/, bool /*plainContent*/,
                          std::uint32_t /*reason*/) {}

    // Installs `events` (null: none); it must outlive its installation.
    static void Install(LocationEvents* events);
    static LocationEvents& Current();
};
