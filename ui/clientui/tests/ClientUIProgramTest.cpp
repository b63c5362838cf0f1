// The user-interface program's logic, run as the program runs it: its pipe on real pipes with a
// fake agent at the other end, its windows recorded, its clock in the test's hand.
#include "ui/clientui/ClientUIProgram.h"

#include "agent/ui/messages/UIDocuments.h"
#include "foundation/formats/xml/SAXParser.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"
#include "ui/clientui/tests/ClientUITestSupport.h"
#include "ui/clientui/tests/FakeAgent.h"
#include "ui/clientui/tests/RecordingWindows.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ClientUITesting;
using Strings = std::vector<std::string>;

// A file that cannot be opened gives an empty string, so comparing with non-empty text also checks
// that the file exists.
std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The one message of an answer document.
UIToClientMessage ReadAnswer(const std::string& document) {
    const auto root = SimpleXML::ParseXMLToTree(EncodingCast<UStringRef<UTF8>>(document));
    std::vector<UIToClientMessage> read;
    ReadUIMessages<UIToClientMessage>(*root, [&](UIToClientMessage m) { read.push_back(m); });
    // A non-fatal check, because a fatal one cannot be used in a function that returns a value.
    // The document is added to the failure text, and the caller gets a default message if nothing
    // was read.
    EXPECT_EQ(read.size(), 1u) << document;
    return read.empty() ? UIToClientMessage() : read.front();
}

// The settings most tests run with. The ten minutes and the allowed snooze are what the recorded
// windows later show as "600s snooze".
InitializationInfo Info(const std::string& baseDirectory) {
    InitializationInfo info;
    info.baseDirectory = FileLocation(EncodingCast<UStringRef<UTF8>>(baseDirectory));
    info.settings.remindInterval = Minutes(10);
    info.settings.allowSnooze = true;
    return info;
}

RemoveRequest Removal(std::uint64_t id, RemoveType kind) {
    RemoveRequest request;
    request.id = id;
    request.removeType = kind;
    return request;
}

// Runs the program in the test's own thread against a fake agent. A document goes from the agent
// through the pipe into readQ and is handled at the next timer tick; answers come back through
// writeQ and the pipe, and window calls are recorded. Since the pipe works in the background, a
// test first waits for the documents to arrive and then ticks.
class ClientUIProgramTest : public ::testing::Test {
protected:
    ClientUIProgramTest()
        : program(readQ, writeQ, commands, clock.Clock(), [this] {
              // A short pause, so that the pipe's writer can run meanwhile.
              ++sleeps;
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }) {}

    void SetUp() override {
        // A fatal failure here makes the test framework skip the test's body, so no test goes on
        // without a pipe.
        ASSERT_TRUE(program.StartPipe(agent.programRead, agent.programWrite));
        // The greeting is the first document the program sends. Taking it off the pipe here means
        // that the next document a test reads is an answer to something the test did.
        const ReadyForData ready = std::get<ReadyForData>(ReadAnswer(agent.NextDocument()));
        EXPECT_EQ(ready.protocolVersionMin, 1u);
        EXPECT_EQ(ready.protocolVersionMax, 1u);
        EXPECT_EQ(ready.newProtocolVersionMin, 1u);
        EXPECT_EQ(ready.newProtocolVersionMax, 1u);
        EXPECT_EQ(ready.clientUIPid, 0);
    }

    void TearDown() override {
        // The pipe's threads use the queues: they are gone before the queues are.
        agent.CloseOutput();
        // Waits for at most five seconds, 500 pauses of 10 ms, until the count is down to the one
        // reference that is left when the threads have let go.
        for (int i = 0; i < 500 && program.Pipe()->GetRefCount() > 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(program.Pipe()->GetRefCount(), 1u);
    }

    // The agent's initialisation handled as the program's wait handles it, then the windows.
    void Initialize(const InitializationInfo& info) {
        agent.Send(info);
        // The document must be in the queue before the wait starts; otherwise the number of pauses
        // in the wait would depend on how fast the pipe is.
        FakeAgent::AwaitIncoming(readQ, 1);
        ASSERT_TRUE(program.WaitForInit());
        program.SetWindows(windows.Windows());
    }
    void Initialize() { Initialize(Info(base.Child("ui"))); }

    // One timer tick once the agent's last `count` documents have arrived.
    void TickAfter(std::size_t count) {
        // The count is of documents not yet handled. Ticking too early would handle only some of
        // them and leave the rest to a later tick, which would change the recorded calls.
        FakeAgent::AwaitIncoming(readQ, count);
        program.TimerTick();
    }
    template <class M>
    void Deliver(const M& message) {
        // One message, one tick: tests that need several messages handled in the same tick send
        // them themselves and call TickAfter.
        agent.Send(message);
        TickAfter(1);
    }

    // The IDs and cancel flags of the next `count` answers, which must all be ActionTaken.
    Strings TakenAnswers(std::size_t count) {
        // Reads exactly as many documents as asked for, so an extra answer stays in the pipe for
        // the next read or for a check with Quiet. A count of zero reads nothing and gives an
        // empty list.
        Strings taken;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string document = agent.NextDocument();
            const auto answer = ReadAnswer(document);
            if (!std::holds_alternative<ActionTaken>(answer)) {
                // Stops at the first foreign document and returns the shorter list, so the
                // caller's comparison fails too.
                ADD_FAILURE() << "not an answer to an action: " << document;
                break;
            }
            const ActionTaken& t = std::get<ActionTaken>(answer);
            EXPECT_FALSE(t.isOffer);
            EXPECT_EQ(Str(*t.originator), "ClientUI");
            taken.push_back(std::to_string(t.id) + (t.isCancel ? " cancelled" : ""));
        }
        return taken;
    }

    std::vector<std::uint64_t> ActionIDs() const {
        // Keeps the list's order and its duplicates, which several tests rely on.
        std::vector<std::uint64_t> ids;
        for (const ActionRequest& action : program.Actions())
            ids.push_back(action.id);
        return ids;
    }

    void Command(UICommandType type, std::uint64_t id = 0, std::int32_t minutes = 0,
                 std::uint64_t deadlineSeconds = 0) {
        // Only queues the command; it takes effect at the next timer tick, as for a button pressed
        // in a window.
        commands.QueueCommand(type, id, minutes, deadlineSeconds);
    }

    FakeAgent agent;
    Testing::TemporaryFolder base;
    TestClock clock;
    // Counts the program's pauses. Starting the program already adds to it, so a test that
    // measures a later wait sets it back to zero first.
    int sleeps = 0;
    UIMessageQueue readQ;
    UIMessageQueue writeQ;
    UICommandQueue commands;
    RecordingWindows windows;
    // Declared last because it is constructed from the queues and the clock above it; it is also
    // destroyed before them.
    ClientUIProgram program;
};

// --- Start ---------------------------------------------------------------------------------

TEST_F(ClientUIProgramTest, APipeClosedBeforeTheInitialisationEndsTheWait) {
    // Nothing was sent before the close, so the wait can only end because the pipe is gone.
    agent.CloseOutput();
    for (int i = 0; i < 500 && !program.PipeKilled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(program.WaitForInit());
    EXPECT_FALSE(program.Initialized());
    EXPECT_TRUE(agent.SeesEndOfData());
}

TEST_F(ClientUIProgramTest,
       TheWaitSleepsBeforeItHandlesAndTheBatchAfterTheInfoWaitsForTheNextCall) {
    // These three settings differ from those Info gives, so the checks below cannot pass on the
    // usual values.
    InitializationInfo info = Info(base.Child("ui"));
    info.settings.remindInterval = Minutes(20);
    info.settings.allowSnooze = false;
    info.settings.persistRunningMessage = true;
    agent.Send(info);
    agent.Send(MakeAction({.id = 1}));
    agent.Send(MakeAction({.id = 2}));
    // All three documents are waiting before the program looks, so the single pause counted below
    // is not one spent on a slow pipe.
    FakeAgent::AwaitIncoming(readQ, 3);
    ASSERT_TRUE(program.WaitForInit());
    EXPECT_EQ(sleeps, 1);
    EXPECT_TRUE(program.Initialized());
    // Both actions had already arrived, yet they are not in the list: they wait for the first
    // tick, when there are windows to show them.
    EXPECT_TRUE(program.Actions().empty());
    EXPECT_EQ(program.CurrentRemindInterval(), Minutes(20));
    EXPECT_FALSE(program.Snoozable());
    EXPECT_TRUE(program.EnablePersistent());

    program.SetWindows(windows.Windows());
    program.TimerTick();
    EXPECT_EQ(ActionIDs(), (std::vector<std::uint64_t>{1, 2}));
    // Shown with the settings of the initialisation.
    EXPECT_EQ(windows.Take(), (Strings{"ShowActionRequest 1200s", "UpdateActionRequest"}));
}

TEST_F(ClientUIProgramTest, DocumentsBeforeTheInitialisationWaitForTheWindows) {
    agent.Send(MakeAction({.id = 5}));
    FakeAgent::AwaitIncoming(readQ, 1);
    // An action that comes before the initialisation must neither start the program nor be lost.
    // It enters the list only at the tick after the windows are set.
    program.ProcessMessagesFromClient();
    EXPECT_FALSE(program.Initialized());
    Initialize();
    EXPECT_TRUE(program.Actions().empty());
    program.TimerTick();
    EXPECT_EQ(ActionIDs(), std::vector<std::uint64_t>{5});
}

TEST_F(ClientUIProgramTest, TheSupportFilesLandInTheEmptiedBaseDirectory) {
    const std::string folder = base.Child("ui");
    std::filesystem::create_directories(folder + "/old");
    base.WriteFile("ui/stale.txt", "stale");
    base.WriteFile("outside.txt", "keep");
    // The link leads to the parent of the folder being emptied. A deletion that followed it would
    // also remove outside.txt, which is checked below.
    ASSERT_EQ(::symlink(base.Path().c_str(), (folder + "/link").c_str()), 0);
    InitializationInfo info = Info(folder);
    info.supportFiles.emplace_back(U8("hello"), FileName(U8("Content1.txt")), FileName());
    // The base directory is the folder "ui", so this name would put the file beside it, in the
    // temporary folder itself. The next name, two dots alone, names a directory and not a file.
    info.supportFiles.emplace_back(U8("nested"), FileName(U8("../escaped.txt")), FileName());
    info.supportFiles.emplace_back(U8("dots"), FileName(U8("..")), FileName());
    Initialize(info);

    EXPECT_EQ(FileText(folder + "/Content1.txt"), "hello");
    EXPECT_FALSE(std::filesystem::exists(folder + "/stale.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/old"));
    // The link inside went as a link; what it led to stays, and no name climbed out.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder + "/link")));
    // Still there, so the emptying stopped at the link and at the folder's own border.
    EXPECT_EQ(FileText(base.Child("outside.txt")), "keep");
    EXPECT_FALSE(std::filesystem::exists(base.Child("escaped.txt")));
    EXPECT_EQ(program.BaseDirectory().LibPath().begin(), folder);
}

TEST_F(ClientUIProgramTest, AMissingBaseDirectoryIsCreatedWithItsParents) {
    // None of the three levels exists yet, so creating only the last one would fail.
    InitializationInfo info = Info(base.Child("a/b/c"));
    info.supportFiles.emplace_back(U8("x"), FileName(U8("Content1.txt")), FileName());
    Initialize(info);
    EXPECT_EQ(FileText(base.Child("a/b/c/Content1.txt")), "x");
}

// Uses no fixture, because neither a pipe nor windows are needed: the document is put straight
// into the read queue and handled by a direct call.
TEST(ClientUIProgramLinkTest, ABaseDirectoryThatIsALinkIsNeitherEmptiedNorWrittenThrough) {
    Testing::TemporaryFolder base;
    std::filesystem::create_directory(base.Child("target"));
    base.WriteFile("target/precious.txt", "keep");
    ASSERT_EQ(::symlink(base.Child("target").c_str(), base.Child("ui").c_str()), 0);
    UIMessageQueue readQ;
    UIMessageQueue writeQ;
    UICommandQueue commands;
    ClientUIProgram program(readQ, writeQ, commands);
    InitializationInfo info = Info(base.Child("ui"));
    info.supportFiles.emplace_back(U8("x"), FileName(U8("Content1.txt")), FileName());
    readQ.WriteMessage(UIMessage(0, ConvertToXML(info)));
    program.ProcessMessagesFromClient();
    // The whole initialisation is refused, not just the emptying: the program stays uninitialised
    // and writes no support file to the link's target.
    EXPECT_FALSE(program.Initialized());
    EXPECT_EQ(FileText(base.Child("target/precious.txt")), "keep");
    EXPECT_FALSE(std::filesystem::exists(base.Child("target/Content1.txt")));
}

TEST_F(ClientUIProgramTest, ASecondInitialisationChangesNothing) {
    const std::string folder = base.Child("ui");
    InitializationInfo info = Info(folder);
    info.supportFiles.emplace_back(U8("first"), FileName(U8("Content1.txt")), FileName());
    Initialize(info);
    // Written after the first initialisation, so it would vanish if the second one emptied the
    // folder again.
    base.WriteFile("ui/marker.txt", "mine");

    // Differs from the first in directory, interval and file content, so each part that was
    // wrongly applied would show in a check of its own.
    InitializationInfo second = Info(base.Child("elsewhere"));
    second.settings.remindInterval = Minutes(99);
    second.supportFiles.emplace_back(U8("second"), FileName(U8("Content1.txt")), FileName());
    Deliver(second);
    EXPECT_EQ(FileText(folder + "/Content1.txt"), "first");
    EXPECT_EQ(FileText(folder + "/marker.txt"), "mine");
    EXPECT_FALSE(std::filesystem::exists(base.Child("elsewhere")));
    EXPECT_EQ(program.CurrentRemindInterval(), Minutes(10));
}

// --- Handling ------------------------------------------------------------------------------

TEST_F(ClientUIProgramTest, TakeAllAsksEachConfirmationInTurnThenTakesAllInListOrder) {
    Initialize();
    agent.Send(MakeAction({.id = 1}));
    agent.Send(MakeAction({.id = 2, .preActionMessage = std::string("Sure?")}));
    agent.Send(MakeAction({.id = 3, .preActionMessage = std::string("Really?")}));
    TickAfter(3);
    // As the button does: the dialog is off before the command is queued.
    windows.DisableActionRequestDialog();
    // Drops the calls recorded so far, so that the next Take gives only what the command caused.
    windows.Take();

    Command(UICommandType::TakeAllActions);
    program.TimerTick();
    // Action 1 has no message to confirm, so it is passed over without being taken, and the first
    // question is about action 2.
    EXPECT_EQ(windows.Take(), Strings{"ShowConfirmation 2"});
    EXPECT_TRUE(program.ConfirmingAllActions());
    Command(UICommandType::ConfirmAction, 2);
    program.TimerTick();
    EXPECT_EQ(windows.Take(), Strings{"ShowConfirmation 3"});
    // Confirming action 2 only moves on to the next question. Nothing is sent until the last one
    // is confirmed, so a cancel in between leaves the agent without any answer.
    EXPECT_TRUE(agent.Quiet());
    Command(UICommandType::ConfirmAction, 3);
    program.TimerTick();
    // The last confirmation releases the whole list at once, including action 1, which was not
    // asked about.
    EXPECT_EQ(TakenAnswers(3), (Strings{"1", "2", "3"}));
    EXPECT_TRUE(program.Actions().empty());
    EXPECT_FALSE(program.ConfirmingAllActions());
    EXPECT_EQ(windows.Take(), (Strings{"EnableActionRequest", "EnableActionRequest"}));
}

TEST_F(ClientUIProgramTest, ATakeAllWaitingForAConfirmationFollowsTheListTheAgentChanges) {
    struct Case {
        const char* name;
        // Of actions 1, 2 and 3.
        std::vector<std::uint64_t> removed;
        bool asksForTheThird;
        std::vector<std::uint64_t> taken;
    };
    // Actions 1, 2 and 3, of which 2 and 3 ask for a confirmation; the take-all waits on 2's.
    const std::vector<Case> cases = {
        {"the next one removed", {3}, false, {1, 2}},
        {"one before it removed", {1}, true, {}},
        {"all but the first removed", {2, 3}, false, {1}},
    };
    std::uint64_t next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One program serves the three cases, since a second initialisation would change nothing.
        if (!program.Initialized()) Initialize();
        // Gives 11, 12 and 13 in the first case, 21 to 23 in the second and 31 to 33 in the third,
        // so a late answer from one case cannot pass for one of the next.
        const std::uint64_t a = ++next * 10 + 1;
        const std::uint64_t b = a + 1;
        const std::uint64_t d = a + 2;
        agent.Send(MakeAction({.id = a}));
        agent.Send(MakeAction({.id = b, .preActionMessage = std::string("?")}));
        agent.Send(MakeAction({.id = d, .preActionMessage = std::string("?")}));
        TickAfter(3);
        Command(UICommandType::TakeAllActions);
        program.TimerTick();
        windows.Take();
        for (const std::uint64_t removed : c.removed)
            agent.Send(Removal(a + removed - 1, RemoveType::Action));
        TickAfter(c.removed.size());
        // Sent in the last case too, where this action was removed: the user may answer a question
        // that was already open.
        Command(UICommandType::ConfirmAction, b);
        program.TimerTick();
        Strings shown;
        // The removals also cause other window calls; only the questions matter here.
        for (const std::string& call : windows.Take())
            if (call.starts_with("ShowConfirmation")) shown.push_back(call);
        EXPECT_EQ(shown,
                  c.asksForTheThird ? Strings{"ShowConfirmation " + std::to_string(d)} : Strings{});
        Strings expectedTaken;
        // Turns a position into an ID: position 2 in the first case is 11 + 2 - 1 = 12.
        for (const std::uint64_t taken : c.taken)
            expectedTaken.push_back(std::to_string(a + taken - 1));
        EXPECT_EQ(TakenAnswers(expectedTaken.size()), expectedTaken);
        EXPECT_TRUE(agent.Quiet());
        // Whatever is left is answered by a take-all without confirmations, or cancelled.
        Command(UICommandType::CancelConfirmation);
        program.TimerTick();
        for (const std::uint64_t id : ActionIDs())
            agent.Send(Removal(id, RemoveType::All));
        // The removals just sent are not handled yet, so the list still has one entry for each of
        // them. If the case took everything, both are zero and this is a plain tick.
        TickAfter(program.Actions().size());
        windows.Take();
    }
}

TEST_F(ClientUIProgramTest, CancellingAConfirmationTakesNothingAndKeepsTheActions) {
    Initialize();
    Deliver(MakeAction({.id = 1, .preActionMessage = std::string("?")}));
    Command(UICommandType::TakeAllActions);
    program.TimerTick();
    Command(UICommandType::CancelConfirmation, 1);
    program.TimerTick();
    EXPECT_FALSE(program.ConfirmingAllActions());
    // The action is still in the list, which is what lets the confirmation below take it.
    EXPECT_EQ(ActionIDs(), std::vector<std::uint64_t>{1});
    EXPECT_TRUE(agent.Quiet());
    // A confirmation outside a take-all takes that one action.
    Command(UICommandType::ConfirmAction, 1);
    program.TimerTick();
    EXPECT_EQ(TakenAnswers(1), Strings{"1"});
}

TEST_F(ClientUIProgramTest, CommandsOfOneTickRunInQueueOrderAtTheNext) {
    Initialize();
    agent.Send(MakeAction({.id = 1}));
    agent.Send(MakeAction({.id = 2, .preActionMessage = std::string("?")}));
    agent.Send(MakeAction({.id = 3}));
    agent.Send(MakeAction({.id = 4}));
    TickAfter(4);
    windows.Take();
    Command(UICommandType::TakeAction, 3);
    Command(UICommandType::CancelAction, 1);
    // Action 2 has a message to confirm, so this command opens a question and the action stays in
    // the list.
    Command(UICommandType::TakeAction, 2);
    Command(UICommandType::ShowActionDetails, 4);
    // Queueing alone does nothing: no answer leaves before the tick.
    EXPECT_TRUE(agent.Quiet());
    program.TimerTick();
    EXPECT_EQ(TakenAnswers(2), (Strings{"3", "1 cancelled"}));
    // The first pair belongs to taking 3 and the second to cancelling 1; the question and the
    // details follow in the order in which they were queued.
    EXPECT_EQ(windows.Take(),
              (Strings{"UpdateActionRequest", "EnableActionRequest", "UpdateActionRequest",
                       "EnableActionRequest", "ShowConfirmation 2", "ShowActionDetails 4"}));
    EXPECT_EQ(ActionIDs(), (std::vector<std::uint64_t>{2, 4}));
}

TEST_F(ClientUIProgramTest, ACommandForAGoneActionOnlyEnablesTheDialog) {
    Initialize();
    for (const UICommandType type :
         {UICommandType::CancelAction, UICommandType::TakeAction, UICommandType::ConfirmAction,
          UICommandType::CloseActionDetails, UICommandType::CloseQuietMode}) {
        // The list is empty, so 77 names no action. The dialog is enabled all the same, or it
        // would stay disabled after a button was pressed for an action that had just gone.
        Command(type, 77);
        program.TimerTick();
        EXPECT_EQ(windows.Take(), Strings{"EnableActionRequest"});
    }
    EXPECT_TRUE(agent.Quiet());
    Command(UICommandType::ShowActionRequest);
    program.TimerTick();
    // Asking for the dialog shows it even with an empty list.
    EXPECT_EQ(windows.Take(), Strings{"ShowActionRequest 600s snooze"});
}

TEST_F(ClientUIProgramTest, SnoozingSendsTheReminderTimeAndIntervalThatTheMinutesGive) {
    Initialize();
    const Instant due = cStart + Minutes(60);
    // The command carries the deadline in whole seconds, so the microseconds are divided by a
    // million.
    const auto dueSeconds = static_cast<std::uint64_t>(due.Microseconds() / 1000000);
    struct Case {
        std::int32_t minutes;
        Instant postponedTo;
        const char* interval;
    };
    // The sign of the minutes picks the starting point. Zero means the deadline itself, a negative
    // number counts back from the deadline (60 - 15 = 45 minutes after cStart), and a positive one
    // counts on from now (5 minutes after cStart).
    const std::vector<Case> cases = {
        {0, due, "PT0S"},
        {-15, due - Minutes(15), "-PT15M"},
        {5, cStart + Minutes(5), "PT5M"},
    };
    Deliver(MakeAction({.id = 1, .deadline = due}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        Command(UICommandType::SnoozeActions, 0, c.minutes, dueSeconds);
        program.TimerTick();
        const std::string time = agent.NextDocument();
        EXPECT_EQ(Instant(std::get<RemindTime>(ReadAnswer(time)).timeObject), c.postponedTo);
        EXPECT_NE(time.find("+0000"), std::string::npos) << time;
        EXPECT_EQ(std::get<RemindTime>(ReadAnswer(time)).originator, UIOriginator());
        // Each snooze sends two documents, first the time and then the interval. Both are read
        // here, so the next case starts with its own time.
        const std::string interval = agent.NextDocument();
        // The brackets on both sides tie the check to the element's whole text, so a longer
        // duration that contains this one would not match.
        EXPECT_NE(interval.find(std::string(">") + c.interval + "<"), std::string::npos)
            << interval;
        EXPECT_EQ(program.PostponedTo(), c.postponedTo);
        // The interval keeps the sign of the minutes, so it is negative after the second case.
        EXPECT_EQ(program.CurrentRemindInterval(), Minutes(c.minutes));
    }
    // Nothing to snooze: nothing is sent.
    Deliver(Removal(1, RemoveType::All));
    Command(UICommandType::SnoozeActions, 0, 5, dueSeconds);
    program.TimerTick();
    EXPECT_TRUE(agent.Quiet());
}

TEST_F(ClientUIProgramTest, ForcedActionsAreTakenOnceTheirDeadlineHasPassed) {
    Initialize();
    // One second past its deadline is enough. The action is taken at this tick and gets no five
    // further minutes.
    agent.Send(MakeAction({.id = 1, .deadline = cStart - Seconds(1), .forceRun = true}));
    agent.Send(MakeAction({.id = 2, .deadline = cStart, .forceRun = true}));
    agent.Send(MakeAction({.id = 3, .deadline = cStart - Minutes(10)}));
    // 299 seconds is just inside the five minutes, so this action, like action 2, calls for a
    // refresh at each tick.
    agent.Send(MakeAction({.id = 4, .deadline = cStart + Seconds(299), .forceRun = true}));
    TickAfter(4);
    // Overdue and forced: taken; due this very second: not yet; overdue but not forced: stays.
    EXPECT_EQ(TakenAnswers(1), Strings{"1"});
    EXPECT_EQ(ActionIDs(), (std::vector<std::uint64_t>{2, 3, 4}));
    windows.Take();
    // Due within five minutes: the dialog is refreshed every tick.
    for (int tick = 0; tick < 3; ++tick) {
        // No document arrives and the clock stands still, so the refresh comes from the tick
        // alone.
        program.TimerTick();
        EXPECT_EQ(windows.Take(), Strings{"UpdateActionRequest"});
    }
    // Moves the clock just past action 2's deadline. Action 4 still has 298 seconds, so it gives
    // no answer.
    clock.Advance(Seconds(1));
    program.TimerTick();
    EXPECT_EQ(TakenAnswers(1), Strings{"2"});
}

TEST_F(ClientUIProgramTest, QuietModeTakesNothingAndSwitchesTheShownDialog) {
    Initialize();
    QuietModeStart quiet;
    quiet.startTime = TimeObject(cStart - Minutes(5), TimeZone());
    quiet.endTime = TimeObject(cStart + Minutes(55), TimeZone());
    // Not shown: quiet mode is noted, no notice opens.
    Deliver(quiet);
    // The state is set even though there is no window call to show for it.
    EXPECT_TRUE(program.InQuietMode());
    EXPECT_EQ(windows.Take(), Strings{});
    Deliver(QuietModeEnd{});
    EXPECT_EQ(windows.Take(), Strings{"RemoveQuietMode"});

    // Outside quiet mode such an action is taken at once. This is the contrast to action 2 below,
    // which differs only in its ID.
    Deliver(MakeAction({.id = 1, .deadline = cStart - Minutes(1), .forceRun = true}));
    EXPECT_EQ(TakenAnswers(1), Strings{"1"});
    // Both documents are handled in one tick, so quiet mode must already hold when that tick looks
    // for overdue forced actions.
    agent.Send(quiet);
    agent.Send(MakeAction({.id = 2, .deadline = cStart - Minutes(1), .forceRun = true}));
    // Sending has not changed any window yet, so this only drops the calls of the ticks before.
    windows.Take();
    TickAfter(2);
    EXPECT_TRUE(agent.Quiet());
    EXPECT_EQ(ActionIDs(), std::vector<std::uint64_t>{2});
    const std::string start = std::to_string((cStart - Minutes(5)).Microseconds() / 1000000);
    const std::string end = std::to_string((cStart + Minutes(55)).Microseconds() / 1000000);
    const Strings calls = windows.Take();
    // Fatal, because the two lines after it read the first two entries.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "ShowQuietMode " + start + " " + end);
    EXPECT_EQ(calls[1], "DisableActionRequest");

    Deliver(QuietModeEnd{});
    EXPECT_FALSE(program.InQuietMode());
    // Action 2 was only held back: it is overdue, so the tick that ends quiet mode takes it.
    EXPECT_EQ(TakenAnswers(1), Strings{"2"});
}

TEST_F(ClientUIProgramTest, RemoveRequestsRemoveWhatTheirKindNames) {
    Initialize();
    agent.Send(MakeAction({.id = 1}));
    agent.Send(MakeAction({.id = 2}));
    // The program's list keeps both actions with ID 1, unlike the keyed store, where the later one
    // would replace the earlier.
    agent.Send(MakeAction({.id = 1, .title = "again"}));
    TickAfter(3);
    windows.Take();
    // This kind concerns neither the actions nor the message windows, so the list stays and no
    // window is called.
    Deliver(Removal(1, RemoveType::Offer));
    EXPECT_EQ(ActionIDs(), (std::vector<std::uint64_t>{1, 2, 1}));
    EXPECT_EQ(windows.Take(), Strings{});
    // Closes only the message window with this ID, even though two actions have the same one.
    Deliver(Removal(1, RemoveType::Message));
    EXPECT_EQ(ActionIDs(), (std::vector<std::uint64_t>{1, 2, 1}));
    EXPECT_EQ(windows.Take(), Strings{"RemoveMessage 1"});
    // The first of two with one ID goes.
    Deliver(Removal(1, RemoveType::All));
    EXPECT_EQ(ActionIDs(), (std::vector<std::uint64_t>{2, 1}));
    // Checks which of the two is left, since the IDs alone could not tell them apart.
    EXPECT_EQ(Str(program.Actions()[1].title), "again");
    EXPECT_EQ(windows.Take(), (Strings{"UpdateActionRequest", "RemoveMessage 1"}));
    Deliver(Removal(2, RemoveType::Action));
    EXPECT_EQ(ActionIDs(), std::vector<std::uint64_t>{1});
}

TEST_F(ClientUIProgramTest, MessagesAreShownPersistentAndTopmostAsTheSettingsSay) {
    InitializationInfo info = Info(base.Child("ui"));
    info.settings.persistRunningMessage = true;
    info.settings.topmostRunningMessage = true;
    Initialize(info);
    MessageRequest message;
    message.id = 4;
    Deliver(message);
    EXPECT_EQ(windows.Take(), Strings{"ShowMessage 4 persistent topmost"});
    // A completion message gets neither mark, although both settings are on.
    message.isCompletionMessage = true;
    Deliver(message);
    EXPECT_EQ(windows.Take(), Strings{"ShowMessage 4"});
    message.isCompletionMessage = false;
    // Switches off what the initialisation had set, from the next message on; the persistent
    // setting is untouched.
    Deliver(ActionRunningTopmost{false});
    Deliver(message);
    EXPECT_EQ(windows.Take(), Strings{"ShowMessage 4 persistent"});
    // One sweep of the expired message windows per tick.
    EXPECT_EQ(windows.timeoutSweeps, 4);
}

TEST_F(ClientUIProgramTest, TheDialogComesBackWhenThePostponementIsOver) {
    InitializationInfo info = Info(base.Child("ui"));
    // A time to remind given at the start counts as a postponement, as if the user had snoozed.
    info.settings.remindTime = TimeObject(cStart + Minutes(1), TimeZone());
    Initialize(info);
    EXPECT_EQ(program.PostponedTo(), cStart + Minutes(1));
    program.TimerTick();
    EXPECT_EQ(windows.Take(), Strings{});
    // An action arriving while postponed shows the dialog at once.
    Deliver(MakeAction({.id = 1}));
    EXPECT_EQ(windows.Take(), Strings{"ShowActionRequest 600s snooze"});
    // Hidden as if the user had closed it, so that only the end of the postponement can bring it
    // back.
    windows.HideActionRequestDialog();
    windows.Take();
    // Exactly at the time the postponement still holds; the dialog comes back only when the clock
    // is past it, one second later.
    clock.Set(cStart + Minutes(1));
    program.TimerTick();
    EXPECT_EQ(windows.Take(), Strings{});
    clock.Advance(Seconds(1));
    program.TimerTick();
    EXPECT_EQ(windows.Take(), Strings{"ShowActionRequest 600s snooze"});
}

TEST_F(ClientUIProgramTest, AnErrorReportWaitsUntilTheWriterHasTakenIt) {
    Initialize();
    sleeps = 0;
    program.SendErrorToClient(ClientUIErrorMessage(2, U8("ActionRequestDialog")));
    const auto error = std::get<ClientUIErrorMessage>(ReadAnswer(agent.NextDocument()));
    EXPECT_EQ(error.errorCode, 2u);
    EXPECT_EQ(Str(error.debugString), "ActionRequestDialog");
    // The wait ended before its limit of 300 pauses, so it noticed that the report had been taken.
    EXPECT_LT(sleeps, 300);
    // With no writer left, it gives up after 300 checks.
    program.Pipe()->Kill();
    // Waits for two references and not for one as in TearDown: the agent's output is still open
    // here.
    for (int i = 0; i < 500 && program.Pipe()->GetRefCount() > 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sleeps = 0;
    program.SendErrorToClient(ClientUIErrorMessage(1, U8("noFont")));
    // Exactly 300, so the wait neither stops early nor goes on for ever when nothing takes the
    // report. At 10 ms a pause this is about three seconds.
    EXPECT_EQ(sleeps, 300);
}

// --- Bad input -----------------------------------------------------------------------------

TEST_F(ClientUIProgramTest, ABatchThatThrowsIsDroppedFromThereAndTheProgramGoesOn) {
    Initialize();
    // Starts from a valid document and spoils only the ID, so that nothing but this field can be
    // the reason for the failure. The ten characters replaced are the whole ID element.
    std::string bad = EncodingCast<std::string>(ConvertToXML(MakeAction({.id = 9})).Ref());
    bad.replace(bad.find("<ID>9</ID>"), 10, "<ID>nine</ID>");
    // Puts a valid removal in front of the spoilt action, so that the throw comes when part of the
    // document has already been handled. There is no action 1, so the removal changes nothing in
    // the list.
    const std::string earlierInSameDocument =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ClientToUI>" +
        std::string("<RemoveRequest><ID>1</ID></RemoveRequest>") +
        bad.substr(bad.find("<ActionRequest>"),
                   bad.find("</ClientToUI>") - bad.find("<ActionRequest>")) +
        "</ClientToUI>";
    struct Case {
        const char* name;
        std::string document;
    };
    const std::vector<Case> cases = {
        {"garbage", "\x01\x02 not a document"},
        {"a field that does not read", bad},
        {"half a document", bad.substr(0, bad.size() / 2)},
        {"a throw after a handled message", earlierInSameDocument},
    };
    std::uint64_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sends a good document, the bad one and another good one, all for the same
        // tick. IDs start at 101, since the number is raised before use.
        agent.Send(MakeAction({.id = ++id}));
        agent.SendDocument(c.document);
        agent.Send(MakeAction({.id = 999}));
        TickAfter(3);
        // The action before the bad document is kept, and 999, which came after it in the same
        // batch, is dropped.
        EXPECT_EQ(program.Actions().back().id, id);
        EXPECT_FALSE(program.PipeKilled());
        // The next batch is handled as usual, so the failure ended one batch and not the pipe or
        // the program.
        Deliver(MakeAction({.id = 500}));
        EXPECT_EQ(program.Actions().back().id, 500u);
        // Taken out again, so that the list at the end shows just the first action of each case.
        Deliver(Removal(500, RemoveType::All));
    }
    EXPECT_EQ(ActionIDs(), (std::vector<std::uint64_t>{101, 102, 103, 104}));
}

TEST_F(ClientUIProgramTest, TextsReachTheWindowsAsTheAgentSentThemInEitherLocale) {
    for (const char* locale : cTextLocales) {
        SCOPED_TRACE(locale);
        const Testing::ScopedLocale in(locale);
        // Stops the test if the locale could not be set, since it would otherwise pass without
        // having tried it.
        ASSERT_TRUE(in.Active());
        if (!program.Initialized()) Initialize();
        Deliver(
            MakeAction({.id = 1, .title = "Caf\xc3\xa9 \xe2\x82\xac", .description = "D\xc3\xa9"}));
        // The text has characters of two and three bytes in UTF-8, so a conversion through the
        // locale's own encoding would show as changed bytes.
        EXPECT_EQ(Str(program.Actions().back().title), "Caf\xc3\xa9 \xe2\x82\xac");
        EXPECT_EQ(Str(program.Actions().back().shortDescription), "D\xc3\xa9");
        // Empties the list again, so that the next locale can use the same ID.
        Command(UICommandType::TakeAction, 1);
        program.TimerTick();
        EXPECT_EQ(TakenAnswers(1), Strings{"1"});
    }
}

} // namespace
