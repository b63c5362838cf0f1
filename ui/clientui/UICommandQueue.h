// UICommand and UICommandQueue: the user's choices on their way from the dialogs' buttons (and the
// hidden window's show request) to the timer, which carries them out once a second. Producers and
// the consumer all run on the main thread; the queue locks anyway, so that it is safe from any.
#pragma once

#include "foundation/io/platformhelpers/AccessLock.h"

#include <cstdint>
#include <list>
#include <memory>

// What a queued command asks for. The values are fixed: they name the commands in logs and tests.
enum class UICommandType : std::uint32_t {
    TakeAllActions = 0,
    ShowActionDetails = 1,
    CloseActionDetails = 2,
    CancelAction = 3,
    TakeAction = 4,
    SnoozeActions = 5,
    ConfirmAction = 6,
    CancelConfirmation = 7,
    CloseQuietMode = 8,
    ShowActionRequest = 9,
};

struct UICommand {
    UICommand(UICommandType type, std::uint64_t actionID, std::int32_t minutes,
              std::uint32_t deadlineSeconds)
        : type(type), actionID(actionID), minutes(minutes), deadlineSeconds(deadlineSeconds) {}
    virtual ~UICommand() = default;

    UICommandType type;
    // The action concerned, 0 when none.
    std::uint64_t actionID;
    // The snooze length; 0 or less counts back from the earliest deadline.
    std::int32_t minutes;
    // The earliest deadline of the offered actions, whole seconds since 1970 (low 32 bits).
    std::uint32_t deadlineSeconds;
};

using UICommandList = std::list<std::unique_ptr<UICommand>>;

class UICommandQueue {
public:
    UICommandQueue() = default;
    UICommandQueue(const UICommandQueue&) = delete;
    UICommandQueue& operator=(const UICommandQueue&) = delete;

    // Takes the command and appends it.
    void WriteMessage(std::unique_ptr<UICommand> command);
    // Exchanges the whole queue with `commands`: callers pass an empty list and receive every
    // queued command in order.
    void ReadMessages(UICommandList& commands);

    // Makes a command and appends it; a deadline beyond 32 bits keeps its low 32 bits.
    void QueueCommand(UICommandType type, std::uint64_t actionID = 0, std::int32_t minutes = 0,
                      std::uint64_t deadlineSeconds = 0);

private:
    AccessLock lock_;
    UICommandList commands_;
};
