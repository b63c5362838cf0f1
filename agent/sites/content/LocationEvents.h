// LocationEvents: what the content store tells the agent log and the user interface about a
// message location whose user-read or trash state changes. Start-up installs the agent's
// implementation; until then, and in programs without one, nothing is told.
#pragma once

class MessageLocation;

class LocationEvents {
public:
    virtual ~LocationEvents() = default;

    // The message is being marked read or unread (before its notation changes).
    virtual void UserRead(const MessageLocation&, bool /*read*/) {}
    // The message is being deleted to the trash or restored (before its notation changes).
    virtual void InTrash(const MessageLocation&, bool /*deleted*/) {}

    // Installs `events` (null: none); it must outlive its installation.
    static void Install(LocationEvents* events);
    static LocationEvents& Current();
};
