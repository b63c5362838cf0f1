// ClientUIProgram: the handling of the agent's documents, of the queued commands, of forced
// actions, and the answers to the agent.
#include "ui/clientui/ClientUIProgram.h"

#include "agent/ui/messages/UIDocuments.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/UnixFileKinds.h"
#include "foundation/io/fileio/UnixFileOperations.h"

#include <chrono>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>

namespace {

constexpr TimeInterval cForcedRefreshWindow = TimeInterval::Second() * 300;
constexpr int cErrorFlushChecks = 300;
constexpr char cOriginator[] = "ClientUI";

bool Named(const XMLElement& element, const char* name) {
    return element.GetName() == EncodingCast<UStringRef<UTF8>>(name);
}

// Looks at direct children only and returns the first match. The pointer leads into the tree of
// `root` and must not outlive it.
const XMLElement* FindChild(const XMLElement& root, const char* name) {
    for (const XMLElement& child : root.Children())
        if (Named(child, name)) return &child;
    return nullptr;
}

} // namespace

ClientUIProgram::ClientUIProgram(UIMessageQueue& readQ, UIMessageQueue& writeQ,
                                 UICommandQueue& uiCommandQ, UIClock clock, Sleeper sleepOneSecond)
    : readQ_(readQ), writeQ_(writeQ), uiCommandQ_(uiCommandQ), clock_(std::move(clock)),
      sleepOneSecond_(std::move(sleepOneSecond)) {
    // Calling an empty std::function throws, so an omitted sleeper is replaced before WaitForInit
    // or SendErrorToClient can use it.
    if (!sleepOneSecond_)
        sleepOneSecond_ = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
}

bool ClientUIProgram::StartPipe(int readDescriptor, int writeDescriptor) {
    readWritePipe_ = UnixPipeRef(new UnixPipe(readQ_, writeQ_));
    const bool started = readWritePipe_->Start(readDescriptor, writeDescriptor);
    SendToClient(ReadyForData{1, 1, 1, 1, 0});
    return started;
}

bool ClientUIProgram::PipeKilled() const {
    return readWritePipe_ && readWritePipe_->Killed();
}

// The flag is tested before the pipe, so an initialisation handled in the last round still counts
// when the pipe has been killed meanwhile.
bool ClientUIProgram::WaitForInit() {
    while (!initialized_) {
        if (PipeKilled()) return false;
        sleepOneSecond_();
        ProcessMessagesFromClient();
    }
    return true;
}

void ClientUIProgram::SetWindows(const ClientUIWindows& windows) {
    // ClientUIWindows holds references and cannot be assigned, so the optional constructs a new
    // one in place.
    windows_.emplace(windows);
}

// The window calls of this class go through here. Thrown while a document is handled, the
// exception ends in the catch of ProcessMessagesFromClient and costs the rest of that batch.
const ClientUIWindows& ClientUIProgram::Windows() const {
    if (!windows_) throw ClientUIWindowsMissing();
    return *windows_;
}

template <class M>
void ClientUIProgram::SendToClient(const M& message) {
    writeQ_.WriteMessage(UIMessage(0, ConvertToXML(message)));
}

void ClientUIProgram::SendActionTaken(const ActionRequest& action, bool isCancel) {
    ActionTaken taken;
    taken.id = action.id;
    taken.isCancel = isCancel;
    taken.isOffer = false;
    taken.originator = CopiedUString<UTF8>(U8(cOriginator));
    SendToClient(taken);
}

void ClientUIProgram::SendWarningToClient(const ClientUIErrorMessage& message) {
    SendToClient(message);
}

void ClientUIProgram::SendErrorToClient(const ClientUIErrorMessage& message) {
    SendToClient(message);
    // The limit keeps a pipe that no longer empties the queue from holding the program forever:
    // with the default sleeper the wait ends after about five minutes.
    for (int check = 0; check < cErrorFlushChecks && !writeQ_.IsEmpty(); ++check)
        sleepOneSecond_();
}

// Agent messages go before the queued commands, so a removal that has been read is applied before
// a click on the same action, which then finds nothing to act on.
void ClientUIProgram::TimerTick() {
    ProcessMessagesFromClient();
    ProcessMessagesFromUI();
    if (!initialized_) return;
    // Runs at each tick while actions wait, which is harmless because showing a dialog that is
    // already up does nothing. A snooze hides the dialog for as long as postponedTo_ lies ahead.
    if (postponedTo_ < Now() && !actions_.empty())
        Windows().actionRequest.UnixApp_ShowActionRequestDialog(false, remindInterval_, snoozable_);
    Windows().messages.RemoveTimedoutMessageDialogs();
    ForceRunActions();
}

void ClientUIProgram::ProcessMessagesFromClient() {
    UIMessageList batch;
    // One call handles either the saved documents or new ones. New ones stay in readQ_ until the
    // next call, which keeps the order of arrival.
    if (savedQueue_.empty())
        readQ_.ReadMessages(batch);
    else
        batch.swap(savedQueue_);
    try {
        while (!batch.empty()) {
            const UIMessage message = std::move(batch.front());
            batch.pop_front();
            if (HandleDocument(message, batch)) return;
        }
    } catch (...) {
        // Text that is not a document, a field that does not read, a file that cannot be
        // written: the rest of the batch goes with it, and the program carries on.
    }
}

bool ClientUIProgram::HandleDocument(const UIMessage& message, UIMessageList& rest) {
    const std::unique_ptr<XMLElement> root = SimpleXML::ParseXMLToTree(message.text.Ref());
    if (!initialized_) {
        const XMLElement* init = FindChild(*root, InitializationInfo::xmlTag);
        if (init == nullptr) {
            // Kept whole and unread, because its messages may need windows that do not exist yet.
            beforeInitialization_.push_back(message);
            return false;
        }
        // This comes before the queues are touched: if it throws, initialized_ stays false and the
        // documents kept so far still wait for a later initialisation.
        ProcessInitializationInfo(ReadMessageElement<InitializationInfo>(*init));
        // Next tick: what came before, this document's other messages (its initialisation is
        // ignored then), and the rest of the batch.
        if (root->Children().size() > 1) beforeInitialization_.push_back(message);
        // Example: two early documents, then the initialisation with a second message in it, then
        // one more. The saved queue becomes the two, the initialisation document, the last one.
        // The swap leaves beforeInitialization_ empty, since savedQueue_ was emptied before this
        // batch began.
        beforeInitialization_.splice(beforeInitialization_.end(), rest);
        savedQueue_.swap(beforeInitialization_);
        return true;
    }
    for (const XMLElement& child : root->Children()) {
        if (Named(child, ActionRequest::xmlTag)) {
            actions_.push_back(ReadMessageElement<ActionRequest>(child));
            // The two calls complement each other: the update refreshes a dialog that is up, the
            // show opens one that is not. A new action thus opens the dialog even during a
            // postponement.
            Windows().actionRequest.UpdateActionRequestDialog();
            Windows().actionRequest.UnixApp_ShowActionRequestDialog(false, remindInterval_,
                                                                    snoozable_);
        } else if (Named(child, RemoveRequest::xmlTag)) {
            const auto request = ReadMessageElement<RemoveRequest>(child);
            const RemoveType kind = request.removeType;
            // All applies the one ID to both the actions and the message windows.
            if (kind == RemoveType::Action || kind == RemoveType::All) {
                RemoveAction(request.id);
                Windows().actionRequest.UpdateActionRequestDialog();
            }
            if (kind == RemoveType::Message || kind == RemoveType::All)
                Windows().messages.RemoveMessageDialog(request.id);
        } else if (Named(child, MessageRequest::xmlTag)) {
            const auto request = ReadMessageElement<MessageRequest>(child);
            // A completion message is neither persistent nor topmost, whatever the settings say.
            const bool completion = request.isCompletionMessage;
            Windows().messages.ShowMessageDialog(request, enablePersistent_ && !completion,
                                                 enableTopmost_ && !completion);
        } else if (Named(child, QuietModeStart::xmlTag)) {
            // Set before the period is read and whether or not the dialog is up, because
            // ForceRunActions depends on this flag alone.
            inQuietMode_ = true;
            const auto period = ReadMessageElement<QuietModeStart>(child);
            if (Windows().actionRequest.IsActionRequestDialogShown()) {
                Windows().quietMode.ShowQuietModeDialog(Instant(period.startTime),
                                                        Instant(period.endTime));
                Windows().actionRequest.DisableActionRequestDialog();
            }
        } else if (Named(child, QuietModeEnd::xmlTag)) {
            inQuietMode_ = false;
            Windows().quietMode.RemoveQuietModeDialog();
            if (Windows().actionRequest.IsActionRequestDialogShown()) {
                Windows().actionRequest.UpdateActionRequestDialog();
                Windows().actionRequest.EnableActionRequestDialog();
            }
        } else if (Named(child, ActionRunningTopmost::xmlTag)) {
            enableTopmost_ = ReadMessageElement<ActionRunningTopmost>(child).enabled;
        }
        // A second initialisation, and every other message, changes nothing here.
    }
    return false;
}

// The folder is prepared first, then filled, then the settings are taken over. The order matters:
// emptying the folder after WriteSupportFiles would delete the files just written.
void ClientUIProgram::ProcessInitializationInfo(const InitializationInfo& info) {
    baseDirectory_ = info.baseDirectory;
    if (!UnixPlatform::StatusOf(baseDirectory_).Info().Exists()) {
        UnixPlatform::CreateDirectoryTree(baseDirectory_);
    } else {
        // A link in its place would have the files written, and a folder emptied, wherever it
        // leads.
        if (UnixPlatform::IsSymbolicLink(UnixPlatform::StatusOf(baseDirectory_)))
            throw ClientUIBaseDirectoryIsLink();
        ForceDeleteContents(baseDirectory_);
    }
    WriteSupportFiles(info);
    translations_.LoadTranslationOverrides(baseDirectory_, info, international_);
    const InitialUISettings& settings = info.settings;
    // Without a remind time postponedTo_ keeps its value.
    if (settings.remindTime) postponedTo_ = Instant(*settings.remindTime);
    remindInterval_ = settings.remindInterval;
    snoozable_ = settings.allowSnooze;
    enablePersistent_ = settings.persistRunningMessage;
    enableTopmost_ = settings.topmostRunningMessage;
    // Set last, so that a failure in any step above leaves the program waiting for an
    // initialisation.
    initialized_ = true;
}

void ClientUIProgram::DropTranslations() {
    international_ = false;
    translations_.Clear();
}

void ClientUIProgram::WriteSupportFiles(const InitializationInfo& info) {
    for (const FileTransfer& file : info.supportFiles) {
        // The name is joined to the base directory, so one that is not plain is passed over; the
        // files after it are still written.
        if (!IsPlainSupportFileName(file.name)) continue;
        file.WriteToFile(baseDirectory_.Child(file.name.NameURef()));
    }
}

void ClientUIProgram::ProcessMessagesFromUI() {
    // The commands are carried out from a local list, so one queued meanwhile waits for the next
    // call.
    UICommandList commands;
    uiCommandQ_.ReadMessages(commands);
    for (const auto& command : commands)
        Carry(*command);
}

// The buttons disable the dialog before they queue a take, cancel or details command. Each such
// path must therefore enable it again or leave open a window whose own command does so later.
void ClientUIProgram::Carry(const UICommand& command) {
    ActionRequestDialogWindow& dialog = Windows().actionRequest;
    switch (command.type) {
    case UICommandType::TakeAllActions:
        HandleTakeAllActions();
        break;
    case UICommandType::ShowActionDetails:
        Windows().actionDetails.ShowActionDetailsDialog(command.actionID);
        break;
    case UICommandType::CloseActionDetails:
    case UICommandType::CloseQuietMode:
        dialog.EnableActionRequestDialog();
        break;
    case UICommandType::CancelAction:
        // The action may have gone since the click; then nothing is sent, but the dialog is still
        // enabled.
        if (const auto position = FindAction(command.actionID)) RunOneAction(*position, true);
        dialog.EnableActionRequestDialog();
        break;
    case UICommandType::TakeAction:
        if (const auto position = FindAction(command.actionID)) {
            if (actions_[*position].preActionMessage) {
                Windows().actionDetails.ShowConfirmationRequestDialog(command.actionID);
                // Leaves the switch without enabling the dialog, which waits for ConfirmAction or
                // CancelConfirmation.
                break;
            }
            RunOneAction(*position, false);
        }
        dialog.EnableActionRequestDialog();
        break;
    case UICommandType::SnoozeActions:
        if (actions_.empty()) break;
        // With -15 minutes and a deadline of 14:00 the dialog returns at 13:45; with 10 minutes
        // chosen at 12:00 it returns at 12:10. The seconds are widened to 64 bits before they are
        // turned into microseconds, so the product is not formed in a narrower type.
        if (command.minutes <= 0)
            PostponeTo(Instant(std::int64_t{command.deadlineSeconds} * 1000000) +
                       TimeInterval::Minute() * command.minutes);
        else
            PostponeTo(Now() + TimeInterval::Minute() * command.minutes);
        // The sign is kept, so a choice that counts back from the deadline can be preselected
        // again at the next show.
        SetRemindInterval(TimeInterval::Minute() * command.minutes);
        break;
    case UICommandType::ConfirmAction:
        HandleConfirmAction(command.actionID);
        break;
    case UICommandType::CancelConfirmation:
        // A take-all sends its answers only after the last confirmation, so cancelling one
        // question drops the whole take-all with nothing sent.
        confirmingAllActions_ = false;
        dialog.EnableActionRequestDialog();
        break;
    case UICommandType::ShowActionRequest:
        dialog.UnixApp_ShowActionRequestDialog(false, remindInterval_, snoozable_);
        break;
    }
}

// Asks all questions first, one at a time, and answers afterwards. With actions 1, 2 and 3, of
// which 2 and 3 want a confirmation, it opens 2; confirming that opens 3; confirming that sends
// all three.
void ClientUIProgram::HandleTakeAllActions() {
    confirmingAllActions_ = false;
    confirmAllActionsIt_ = 0;
    if (ConfirmNextAction()) {
        confirmingAllActions_ = true;
        return;
    }
    RunAllActions();
}

bool ClientUIProgram::ConfirmNextAction() {
    while (confirmAllActionsIt_ < actions_.size()) {
        // The position moves on before the question opens, so the next call starts at the
        // following action. Actions that arrive meanwhile join the end of the list and are asked
        // about too.
        const ActionRequest& action = actions_[confirmAllActionsIt_++];
        if (HandleConfirmMessage(action)) return true;
    }
    return false;
}

void ClientUIProgram::HandleConfirmAction(std::uint64_t id) {
    // In a take-all the ID is not used: confirmAllActionsIt_ says where to go on, and the dialog
    // stays disabled while another question is open.
    if (confirmingAllActions_) {
        if (ConfirmNextAction()) return;
        RunAllActions();
        confirmingAllActions_ = false;
        Windows().actionRequest.EnableActionRequestDialog();
        return;
    }
    // Looked up again by ID, because positions may have shifted, or the action may have gone,
    // while the question was open.
    if (const auto position = FindAction(id)) RunOneAction(*position, false);
    Windows().actionRequest.EnableActionRequestDialog();
}

bool ClientUIProgram::HandleConfirmMessage(const ActionRequest& action) {
    if (!action.preActionMessage) return false;
    Windows().actionDetails.ShowConfirmationRequestDialog(action.id);
    return true;
}

std::optional<std::size_t> ClientUIProgram::FindAction(std::uint64_t id) const {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i].id == id) return i;
    return std::nullopt;
}

void ClientUIProgram::EraseAction(std::size_t position) {
    actions_.erase(actions_.begin() + static_cast<std::ptrdiff_t>(position));
    // With the next action at 3, erasing position 1 moves it to 2; erasing position 3 or later
    // leaves the number as it is.
    if (position < confirmAllActionsIt_) --confirmAllActionsIt_;
}

void ClientUIProgram::RemoveAction(std::uint64_t id) {
    if (const auto position = FindAction(id)) EraseAction(*position);
}

void ClientUIProgram::RunAllActions() {
    for (const ActionRequest& action : actions_)
        SendActionTaken(action, false);
    actions_.clear();
    confirmAllActionsIt_ = 0;
    Windows().actionRequest.UpdateActionRequestDialog();
    Windows().actionRequest.EnableActionRequestDialog();
}

void ClientUIProgram::RunOneAction(std::size_t position, bool isCancel) {
    if (position < actions_.size()) {
        // The answer is built from the list entry, so it has to be sent before the entry is
        // erased.
        SendActionTaken(actions_[position], isCancel);
        EraseAction(position);
    }
    Windows().actionRequest.UpdateActionRequestDialog();
}

void ClientUIProgram::ForceRunActions() {
    // Forced actions that fall due in quiet mode stay in the list and are taken at the first tick
    // after it ends.
    if (inQuietMode_) return;
    const Instant now = Now();
    const Instant limit = now + cForcedRefreshWindow;
    bool changed = false;
    // The index advances only past actions that stay, since erasing moves the next one into the
    // same position.
    for (std::size_t i = 0; i < actions_.size();) {
        const ActionRequest& action = actions_[i];
        const NullOr<Instant> deadline = action.Deadline();
        if (!action.forceRun || !deadline) {
            ++i;
            continue;
        }
        // At 12:00:00 a deadline of 11:59:59 is taken, without asking for its confirmation; one of
        // exactly 12:00:00 waits for a later tick. The reference `action` is invalid once
        // EraseAction has run.
        if (*deadline < now) {
            SendActionTaken(action, false);
            EraseAction(i);
            changed = true;
            continue;
        }
        // A deadline of 12:03 seen at 12:00 only causes a refresh, repeated at each tick until the
        // action is taken.
        if (*deadline < limit) changed = true;
        ++i;
    }
    if (changed) Windows().actionRequest.UpdateActionRequestDialog();
}

void ClientUIProgram::PostponeTo(Instant at) {
    postponedTo_ = at;
    SendToClient(RemindTime{TimeObject(at, TimeZone()), {}});
}

// An open dialog is not touched; the new interval reaches it with the next show.
void ClientUIProgram::SetRemindInterval(TimeInterval interval) {
    remindInterval_ = interval;
    SendToClient(RemindInterval{interval, {}});
}
