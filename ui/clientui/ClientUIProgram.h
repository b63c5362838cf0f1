// ClientUIProgram: the state of XZELClientUI and its logic between the pipes and the windows.
// It announces the program to the agent, applies the agent's messages (the initialisation, the
// actions waiting for consent, removals, messages for the user, quiet mode), carries out the
// commands the windows queue, sends the answers and takes the actions whose deadline forces
// them. Everything runs on the main thread: first in the wait for the initialisation, then in
// the one-second timer of the X side.
//
// Until the initialisation has been handled there are no windows: documents that arrive before
// it wait, whole, and are handled at the first timer tick after it, before the documents that
// followed it.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "agent/ui/messages/InitializationInfo.h"
#include "agent/ui/messages/UIMessage.h"
#include "agent/ui/messages/UIToClientMessages.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "ui/clientui/ClientUIWindows.h"
#include "ui/clientui/Translations.h"
#include "ui/clientui/UIClock.h"
#include "ui/clientui/UICommandQueue.h"
#include "ui/clientui/UnixPipe.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A message needed a window before the windows were given to the program.
class ClientUIWindowsMissing : public DebuggableException {};
// The base directory of the initialisation is a symbolic link; the program works only in a
// folder of its own.
class ClientUIBaseDirectoryIsLink : public DebuggableException {};

class ClientUIProgram {
public:
    // Pauses the calling thread for one second (tests pass a pause of their own).
    using Sleeper = std::function<void()>;

    ClientUIProgram(UIMessageQueue& readQ, UIMessageQueue& writeQ, UICommandQueue& uiCommandQ,
                    UIClock clock = &Instant::Now, Sleeper sleepOneSecond = {});
    ClientUIProgram(const ClientUIProgram&) = delete;
    ClientUIProgram& operator=(const ClientUIProgram&) = delete;

    // Start-up: makes the pipe over the two queues, starts it on the descriptors and queues
    // ReadyForData. Returns what the pipe's Start returned (the program goes on either way).
    bool StartPipe(int readDescriptor, int writeDescriptor);
    // Whether the pipe exists and is killed: the program then ends with status 0.
    bool PipeKilled() const;
    const UnixPipeRef& Pipe() const { return readWritePipe_; }
    // Waits for the initialisation: while it has not come, ends with false as soon as the pipe
    // is killed, otherwise pauses a second and handles the agent's messages. True once
    // initialised.
    bool WaitForInit();

    // The X side gives its windows once they can be made; they must outlive the program.
    void SetWindows(const ClientUIWindows& windows);

    // The timer's work: the agent's messages, then the queued commands; once initialised, the
    // action request dialog when the postponement is over and actions wait, the expired message
    // windows, and the forced actions.
    void TimerTick();

    void ProcessMessagesFromClient();
    void ProcessInitializationInfo(const InitializationInfo& info);
    void ProcessMessagesFromUI();
    // Removes the first action with the ID; nothing when there is none.
    void RemoveAction(std::uint64_t id);
    // Opens the confirmation of an action that asks for one; false for one that does not.
    bool HandleConfirmMessage(const ActionRequest& action);
    // Takes every action in order, empties the list, then refreshes and enables the dialog.
    void RunAllActions();
    // Answers for the action at `position` (taken, or cancelled), removes it and refreshes.
    void RunOneAction(std::size_t position, bool isCancel);
    // Takes the forced actions whose deadline has passed; refreshes the dialog while one is
    // due within five minutes, so that its count of the time left goes on. Nothing in quiet mode.
    void ForceRunActions();
    void PostponeTo(Instant at);
    void SetRemindInterval(TimeInterval interval);
    void SendWarningToClient(const ClientUIErrorMessage& message);
    // Sends the message, then waits until the writer has taken every queued message, checking
    // once a second, for at most 300 checks.
    void SendErrorToClient(const ClientUIErrorMessage& message);

    // The state the windows read.
    const std::vector<ActionRequest>& Actions() const { return actions_; }
    UICommandQueue& CommandQueue() { return uiCommandQ_; }
    Instant Now() const { return clock_(); }
    const UIClock& Clock() const { return clock_; }
    bool Initialized() const { return initialized_; }
    bool InQuietMode() const { return inQuietMode_; }
    // The locale is usable for translations; the initialisation's translation files for it are
    // active.
    bool International() const { return international_; }
    // The locale turned out unusable once the display was open: every text is the built-in one
    // from now on.
    void DropTranslations();
    Instant PostponedTo() const { return postponedTo_; }
    TimeInterval CurrentRemindInterval() const { return remindInterval_; }
    bool Snoozable() const { return snoozable_; }
    bool EnablePersistent() const { return enablePersistent_; }
    bool EnableTopmost() const { return enableTopmost_; }
    const FileLocation& BaseDirectory() const { return baseDirectory_; }
    bool ConfirmingAllActions() const { return confirmingAllActions_; }

private:
    template <class M>
    void SendToClient(const M& message);
    void SendActionTaken(const ActionRequest& action, bool isCancel);
    const ClientUIWindows& Windows() const;
    // Handles one document; true when it held the initialisation, and `rest` (the batch after
    // it) then waits in the saved queue.
    bool HandleDocument(const UIMessage& message, UIMessageList& rest);
    void HandleTakeAllActions();
    void HandleConfirmAction(std::uint64_t id);
    // Goes on with a take-all from `confirmAllActionsIt_`: true when a confirmation opened.
    bool ConfirmNextAction();
    void Carry(const UICommand& command);
    std::optional<std::size_t> FindAction(std::uint64_t id) const;
    // Removes the action at `position`, keeping a waiting take-all at the same next action.
    void EraseAction(std::size_t position);
    void WriteSupportFiles(const InitializationInfo& info);

    UIMessageQueue& readQ_;
    UIMessageQueue& writeQ_;
    UICommandQueue& uiCommandQ_;
    UIClock clock_;
    Sleeper sleepOneSecond_;
    UnixPipeRef readWritePipe_;
    std::optional<ClientUIWindows> windows_;

    bool initialized_ = false;
    bool inQuietMode_ = false;
    bool international_ = false;
    TranslationOverrides translations_;
    std::vector<ActionRequest> actions_;
    Instant postponedTo_;
    TimeInterval remindInterval_;
    FileLocation baseDirectory_;
    bool snoozable_ = false;
    bool enablePersistent_ = false;
    bool enableTopmost_ = false;

    bool confirmingAllActions_ = false;
    // The position in actions_ of the next action a waiting take-all looks at; never read past
    // the list's end.
    std::size_t confirmAllActionsIt_ = 0;
    UIMessageList savedQueue_;
    // Documents that came before the initialisation, for the first tick after it.
    UIMessageList beforeInitialization_;
};
