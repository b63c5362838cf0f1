// The action request dialog's logic: its lines, its states, its snooze choices and the commands
// of its buttons, against a clock that stands still.
#include "ui/clientui/ActionRequestDialogModel.h"

#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ClientUITesting;

// Drives the dialog's logic without opening a window. Tests change the shared list of actions, and
// the model picks the changes up at its next Refresh, which returns a view holding the texts, list
// lines and button states that the assertions read. Button presses go through the model's Queue
// methods into the command queue, which Queued then empties. Created has to run before the first
// Refresh, because it supplies the remind interval and whether snoozing is allowed; the fixture
// does this with five minutes and true, and some tests call it again. The last tests check button
// geometry and fixed labels through free functions.
class ActionRequestDialogModelTest : public ::testing::Test {
protected:
    ActionRequestDialogModelTest() : model(actions, clock.Clock()) {
        model.Created(Minutes(5), true);
    }

    void Offer(const ActionFields& fields) { actions.push_back(MakeAction(fields)); }

    // Takes out what is waiting and returns copies, so a later call sees only commands queued
    // since. The snooze cases rely on this when each expects exactly one command.
    std::vector<UICommand> Queued() {
        UICommandList list;
        queue.ReadMessages(list);
        std::vector<UICommand> commands;
        for (const auto& command : list)
            commands.push_back(*command);
        return commands;
    }

    // Deadlines are formatted in local time, so the zone is pinned before anything else is built.
    // The model comes last because its constructor takes the actions and the clock, which must
    // already exist and must outlive it.
    const Testing::ScopedEnvironment zone{"TZ", "UTC"};
    TestClock clock;
    std::vector<ActionRequest> actions;
    UICommandQueue queue;
    ActionRequestDialogModel model;
};

TEST_F(ActionRequestDialogModelTest, TheTitleLineCountsListLinesAndEachLineShowsItsDeadline) {
    ActionRequestDialogView view = model.Refresh();
    EXPECT_EQ(view.title, "There are no pending actions.");
    Offer({.id = 1, .deadline = cStart});
    view = model.Refresh();
    EXPECT_EQ(view.title, "There is 1 pending action.");
    // The deadline is appended after two spaces, two dashes and two spaces; T1 is the title
    // MakeAction gives when none is set. A line without a deadline is the bare title, as T12 shows
    // below.
    EXPECT_EQ(view.list.lines, std::vector<std::string>{"T1  --  Tue, 14 Nov 2023 22:13:20"});
    for (std::uint64_t id = 2; id <= 12; ++id)
        Offer({.id = id, .title = "T" + std::to_string(id)});
    view = model.Refresh();
    EXPECT_EQ(view.title, "There are 12 pending actions.");
    EXPECT_EQ(view.list.lines[11], "T12");
    EXPECT_EQ(view.list.ids[11], 12u);
}

// The title counts list lines, while the take-all button and the snooze label go by the actions
// themselves. One untitled action therefore gives a count of zero alongside a usable take-all
// button.
TEST_F(ActionRequestDialogModelTest, AnActionWithAnEmptyTitleIsOfferedButNotListed) {
    Offer({.id = 1, .title = ""});
    const ActionRequestDialogView view = model.Refresh();
    EXPECT_TRUE(view.list.lines.empty());
    EXPECT_EQ(view.title, "There are no pending actions.");
    EXPECT_TRUE(view.takeAllSensitive);
    EXPECT_EQ(view.snoozeLabel, "Snooze");
}

TEST_F(ActionRequestDialogModelTest, TheButtonsFollowTheThreeStates) {
    // No action: the snooze button closes.
    ActionRequestDialogView view = model.Refresh();
    EXPECT_EQ(view.snoozeLabel, "Close");
    EXPECT_TRUE(view.snoozeSensitive);
    EXPECT_FALSE(view.snoozeChoicesSensitive);
    EXPECT_FALSE(view.rebuildSnoozeChoices);
    EXPECT_EQ(view.takeLabel, "Take Action");
    EXPECT_EQ(view.cancelLabel, "Cancel Action");
    EXPECT_FALSE(view.takeSensitive || view.cancelSensitive || view.takeAllSensitive);
    EXPECT_FALSE(view.detailsMapped || view.detailsSensitive);
    EXPECT_EQ(view.description, "");
    // With nothing to snooze the call still returns true, yet it leaves no command in the queue.
    EXPECT_TRUE(model.QueueSnooze(queue));
    EXPECT_TRUE(Queued().empty());

    // Offered, none selected: the summary of all of them.
    Offer({.id = 1, .requestSave = true, .cancellable = false});
    Offer({.id = 2, .title = "T2", .description = "D2", .preview = std::string("echo")});
    view = model.Refresh();
    EXPECT_EQ(view.title, "There are 2 pending actions.");
    // One action asking for a save is enough to put the advice in the joint summary; the second
    // action does not ask for it.
    EXPECT_EQ(view.description, "You should save your work before taking these actions.");
    EXPECT_EQ(view.takeLabel, "Take Actions");
    EXPECT_EQ(view.cancelLabel, "Cancel Actions");
    EXPECT_FALSE(view.takeSensitive || view.cancelSensitive || view.detailsSensitive);
    EXPECT_TRUE(view.takeAllSensitive && view.detailsMapped && view.snoozeSensitive);
    // Without a selected line there is no action to name in the command, so the call reports
    // false.
    EXPECT_FALSE(model.QueueForSelection(queue, UICommandType::TakeAction));

    // One selected: its title, its description and its own summary.
    ASSERT_TRUE(model.Select(0));
    view = model.Refresh();
    EXPECT_EQ(view.title, "T1");
    EXPECT_EQ(view.description, "D1\n\nYou should save your work before taking this action.");
    EXPECT_EQ(view.takeLabel, "Take Action");
    EXPECT_TRUE(view.takeSensitive);
    // Not cancellable; no preview of its own, though the other has one.
    EXPECT_FALSE(view.cancelSensitive);
    // Mapping depends on whether any action has a preview, sensitivity on whether the selected one
    // has.
    EXPECT_TRUE(view.detailsMapped);
    EXPECT_FALSE(view.detailsSensitive);

    ASSERT_TRUE(model.Select(1));
    view = model.Refresh();
    // The blank line after the description stays even when the summary that would follow is empty.
    EXPECT_EQ(view.description, "D2\n\n");
    EXPECT_TRUE(view.cancelSensitive && view.detailsSensitive);
    EXPECT_TRUE(model.QueueForSelection(queue, UICommandType::CancelAction));
    const auto commands = Queued();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].type, UICommandType::CancelAction);
    // The command carries the action's ID, 2, and not its line index, 1.
    EXPECT_EQ(commands[0].actionID, 2u);
}

TEST_F(ActionRequestDialogModelTest, WithoutAPreviewTheDetailsButtonIsNotEvenMapped) {
    Offer({.id = 1});
    model.Select(0);
    const ActionRequestDialogView view = model.Refresh();
    EXPECT_FALSE(view.detailsMapped);
    EXPECT_FALSE(view.detailsSensitive);
}

TEST_F(ActionRequestDialogModelTest, ADeadlineUnderFiveMinutesTurnsSnoozingOff) {
    // The limit is inclusive: with exactly 5:00 left snoozing is still on, and one second later,
    // at 4:59, it is off.
    Offer({.id = 1, .deadline = cStart + Minutes(5)});
    ActionRequestDialogView view = model.Refresh();
    EXPECT_TRUE(view.snoozeSensitive);
    EXPECT_TRUE(view.rebuildSnoozeChoices);
    ASSERT_FALSE(view.snoozeLines.empty());
    EXPECT_EQ(view.snoozeLines[0], "15 minutes before deadline");
    clock.Advance(Seconds(1));
    view = model.Refresh();
    EXPECT_FALSE(view.snoozeSensitive);
    EXPECT_FALSE(view.snoozeChoicesSensitive);
    // The choices stay as they were.
    EXPECT_FALSE(view.rebuildSnoozeChoices);
    EXPECT_EQ(view.snoozeIndex, model.SnoozeIndex());

    // The agent forbids snoozing: off whatever the deadlines.
    ActionRequestDialogModel forbidden(actions, clock.Clock());
    forbidden.Created(Minutes(5), false);
    // A deadline a whole day away would permit snoozing, so only the false passed to Created can
    // turn it off here.
    actions[0].deadline = TimeObject(cStart + TimeInterval::Day(), TimeZone());
    EXPECT_FALSE(forbidden.Refresh().snoozeSensitive);
}

TEST_F(ActionRequestDialogModelTest, TheSnoozeChoiceNearestTheRemindIntervalIsPreselectedAndSent) {
    struct Case {
        TimeInterval remindInterval;
        bool deadline;
        const char* choice;
        int minutes;
    };
    // Negative minutes mean before the deadline. Without a deadline those choices do not exist, so
    // -15 falls to the nearest remaining one, 1 minute. Three days and 20 hours is 92 hours, which
    // is 4 hours from four days but 20 from three, hence 4 * 1440 = 5760 minutes.
    const std::vector<Case> cases = {
        {Minutes(5), false, "in 5 minutes", 5},
        {Minutes(7) + Seconds(30), false, "in 5 minutes", 5},
        {Minutes(20), false, "in 15 minutes", 15},
        {Minutes(-15), true, "15 minutes before deadline", -15},
        {Minutes(-15), false, "in 1 minute", 1},
        {TimeInterval::Day() * 3 + Minutes(20 * 60), false, "in 4 days", 5760},
    };
    // Ten days leaves the deadline far beyond the five-minute limit, so snoozing stays available
    // in each case.
    const Instant due = cStart + TimeInterval::Day() * 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        actions.clear();
        Offer(c.deadline ? ActionFields{.id = 1, .deadline = due} : ActionFields{.id = 1});
        // The same model serves all the cases; calling Created again makes it choose afresh from
        // the new interval.
        model.Created(c.remindInterval, true);
        const ActionRequestDialogView view = model.Refresh();
        ASSERT_GE(view.snoozeIndex, 0);
        EXPECT_EQ(view.snoozeLines[static_cast<std::size_t>(view.snoozeIndex)], c.choice);
        EXPECT_TRUE(model.QueueSnooze(queue));
        const auto commands = Queued();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].type, UICommandType::SnoozeActions);
        EXPECT_EQ(commands[0].minutes, c.minutes);
        // Snoozing applies to the whole dialog, so no single action is named.
        EXPECT_EQ(commands[0].actionID, 0u);
        if (c.deadline) {
            EXPECT_EQ(commands[0].deadlineSeconds,
                      static_cast<std::uint32_t>(due.Microseconds() / 1000000));
        }
    }
    // A deadline adds two choices to the list.
    EXPECT_EQ(SnoozeItems(false).size(), 17u);
    EXPECT_EQ(SnoozeItems(true).size(), 19u);
}

TEST_F(ActionRequestDialogModelTest, AClickWhileDisabledChangesNothing) {
    Offer({.id = 1});
    Offer({.id = 2});
    model.SetEnabled(false);
    // A refused click returns false and leaves the selection at -1, the value for no line.
    EXPECT_FALSE(model.Select(1));
    EXPECT_EQ(model.SelectedLine(), -1);
    model.SetEnabled(true);
    EXPECT_TRUE(model.Select(1));
    EXPECT_EQ(model.Refresh().selectedLine, 1);
}

TEST_F(ActionRequestDialogModelTest, TheSelectionFollowsItsPosition) {
    Offer({.id = 1, .title = "T1"});
    Offer({.id = 2, .title = "T2"});
    Offer({.id = 3, .title = "T3"});
    model.Select(1);
    EXPECT_EQ(model.Refresh().title, "T2");
    // The selection is kept as an index, not an ID. After the first action goes, index 1 means T3;
    // after the last goes too, index 1 is past the end, so Refresh resets it to -1 and the title
    // returns to the count.
    actions.erase(actions.begin());
    ActionRequestDialogView view = model.Refresh();
    EXPECT_EQ(view.selectedLine, 1);
    EXPECT_EQ(view.title, "T3");
    EXPECT_EQ(model.SelectedLineID(), std::optional<std::uint64_t>(3));
    actions.pop_back();
    view = model.Refresh();
    EXPECT_EQ(view.selectedLine, -1);
    EXPECT_EQ(view.title, "There is 1 pending action.");
    EXPECT_THROW(model.GetSelectedAction(), NoSelectedAction);
}

// A text that the local encoding cannot hold (the agent, a service, often runs in the C locale
// and hands its locale on) is shown as the fallback text: the dialog stays usable.
TEST_F(ActionRequestDialogModelTest, TextsThatTheLocalEncodingCannotHoldShowTheFallbackText) {
    Offer({.id = 1, .title = "Caf\xc3\xa9", .description = "D\xc3\xa9"});
    for (const char* locale : cTextLocales) {
        SCOPED_TRACE(locale);
        const Testing::ScopedLocale in(locale);
        ASSERT_TRUE(in.Active());
        const bool c = std::string(locale) == "C";
        EXPECT_EQ(model.Refresh().list.lines,
                  std::vector<std::string>{c ? "<Invalid String>" : "Caf\xc3\xa9"});
        ASSERT_TRUE(model.Select(0));
        const ActionRequestDialogView view = model.Refresh();
        EXPECT_EQ(view.title, c ? "<Invalid String>" : "Caf\xc3\xa9");
        // Searching backwards from position 0 can only match at the start, so this checks the
        // prefix and leaves the summary after it open.
        EXPECT_EQ(view.description.rfind(c ? "<Invalid String>" : "D\xc3\xa9\n\n", 0), 0u)
            << view.description;
        model.Select(-1);
    }
}

TEST(ActionRequestDialogGeometryTest, DialogsAreCentredAndTheButtonRowIsRightAligned) {
    const DialogPosition centred = CenteredPosition(1280, 1024, 300, 200);
    EXPECT_EQ(centred.x, 490);
    EXPECT_EQ(centred.y, 412);
    // A dialog larger than the screen gets negative coordinates: (1280 - 1285) / 2 is -2 because
    // integer division drops the fraction, and (1024 - 1030) / 2 is -3.
    const DialogPosition larger = CenteredPosition(1280, 1024, 1285, 1030);
    EXPECT_EQ(larger.x, -2);
    EXPECT_EQ(larger.y, -3);

    // 500 wide with a border of 1: the buttons fit.
    const ButtonRowLayout fits = LayOutButtonRow(500, 1, 80, 90, 100, 110, 60);
    EXPECT_FALSE(fits.widened);
    EXPECT_EQ(fits.take, 421);
    EXPECT_EQ(fits.cancel, 325);
    EXPECT_EQ(fits.details, 219);
    EXPECT_EQ(fits.snooze, 441);
    // When 300 is too narrow, the positions are worked out from the new width: 420 - 80 + 2 = 342
    // and 420 - 60 + 2 = 362.
    const ButtonRowLayout widened = LayOutButtonRow(300, 2, 80, 90, 100, 110, 60);
    EXPECT_TRUE(widened.widened);
    EXPECT_EQ(widened.width, 420);
    EXPECT_EQ(widened.take, 342);
    EXPECT_EQ(widened.snooze, 362);
}

TEST(ActionRequestDialogLabelsTest, TheLabelsAreTheFixedTexts) {
    const ActionRequestDialogLabels labels = MakeActionRequestDialogLabels();
    // Translation files use this exact text as their key, so changing it would leave existing
    // translations of the dialog title unmatched.
    EXPECT_EQ(labels.actionRequest, "Tarnel Action Requests");
    EXPECT_EQ(labels.takeAllActions, "Take All Actions");
    EXPECT_EQ(labels.actionDetails, "Action Details");
    EXPECT_EQ(labels.snoozeCaption, "Click Snooze to be reminded again:");
    // The separator matches the one between title and deadline in the list lines.
    EXPECT_EQ(labels.actionListCaption, "Title  --  Deadline");
    EXPECT_EQ(labels.snooze, "Snooze");
}

} // namespace
