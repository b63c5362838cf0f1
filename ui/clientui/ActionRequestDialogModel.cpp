// The action request dialog's logic: list lines, flags, the state table of the buttons, the
// snooze choices, and the commands of its buttons.
#include "ui/clientui/ActionRequestDialogModel.h"

#include "foundation/text/formatted/UnixFormattedNumber.h"
#include "foundation/text/formatted/UnixFormattedTime.h"
#include "ui/clientui/ActionRequestStore.h"
#include "ui/clientui/UISentences.h"
#include "ui/clientui/UITexts.h"
#include "ui/clientui/UnixPlatformString.h"

#include <cstdlib>
#include <set>
#include <utility>

namespace {

constexpr TimeInterval cSnoozeMargin = TimeInterval::Minute() * 5;

struct SnoozeChoice {
    const char* text;
    int minutes;
    bool needsDeadline;
};

constexpr SnoozeChoice cSnoozeChoices[] = {
    {"15 minutes before deadline", -15, true},
    {"5 minutes before deadline", -5, true},
    {"in 1 minute", 1, false},
    {"in 5 minutes", 5, false},
    {"in 10 minutes", 10, false},
    {"in 15 minutes", 15, false},
    {"in 30 minutes", 30, false},
    {"in 45 minutes", 45, false},
    {"in 1 hour", 60, false},
    {"in 2 hours", 120, false},
    {"in 4 hours", 240, false},
    {"in 6 hours", 360, false},
    {"in 8 hours", 480, false},
    {"in 16 hours", 960, false},
    {"in 1 day", 1440, false},
    {"in 2 days", 2880, false},
    {"in 3 days", 4320, false},
    {"in 4 days", 5760, false},
    {"in 5 days", 7200, false},
};

// A text the local encoding cannot hold (an action's title under the C locale, which the agent
// often runs in and hands on) shows as the fallback text rather than failing the whole dialog.
std::string Local(const UStringRef<UTF8>& text) {
    return UnixPlatform::MakePlatformString(text);
}

// The title line without a selection: the count of list lines.
std::string CountTitle(std::size_t lines) {
    if (lines == 0) return ControlLiteral("There are no pending actions.");
    if (lines == 1) return ControlLiteral("There is 1 pending action.");
    const AutoUString<UTF8> count = UnixPlatform::FormattedNumber(lines);
    return Local(Translated(U8("There are {x} pending actions."), count));
}

} // namespace

PendingListLines PostponeListLines(const std::vector<ActionRequest>& actions) {
    PendingListLines list;
    for (const ActionRequest& action : actions) {
        std::string line = Local(action.title.Ref());
        if (line.empty()) continue;
        if (const NullOr<Instant> deadline = action.Deadline())
            line += "  --  " + Local(UnixPlatform::FormattedLocalTime(*deadline));
        list.lines.push_back(std::move(line));
        list.ids.push_back(action.id);
    }
    return list;
}

std::vector<SnoozeItem> SnoozeItems(bool hasDeadline) {
    std::vector<SnoozeItem> items;
    for (const SnoozeChoice& choice : cSnoozeChoices) {
        if (choice.needsDeadline && !hasDeadline) continue;
        const AutoUString<UTF8> text = Translated(EncodingCast<UStringRef<UTF8>>(choice.text));
        items.push_back({EncodingCast<std::string>(text.Ref()), choice.minutes});
    }
    return items;
}

int PreselectedSnoozeIndex(const std::vector<SnoozeItem>& items, TimeInterval remindInterval) {
    int best = -1;
    std::int64_t nearest = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::int64_t distance =
            std::llabs(remindInterval.Microseconds() -
                       (TimeInterval::Minute() * items[i].minutes).Microseconds());
        if (best == -1 || distance < nearest) {
            best = static_cast<int>(i);
            nearest = distance;
        }
    }
    return best;
}

ActionRequestDialogFlags RecalculateState(const std::vector<ActionRequest>& actions,
                                          std::optional<std::uint64_t> selectedID, bool allowSnooze,
                                          Instant now) {
    ActionRequestDialogFlags flags;
    flags.singleSelection = selectedID.has_value();
    flags.noSelection = !flags.singleSelection;
    flags.snoozeable = allowSnooze;
    if (selectedID) {
        for (const ActionRequest& action : actions) {
            if (action.id != *selectedID) continue;
            if (!action.cancellable) flags.cancellable = false;
            break;
        }
    }
    for (const ActionRequest& action : actions) {
        if (const NullOr<Instant> deadline = action.Deadline()) {
            flags.hasDeadline = true;
            if (*deadline < flags.earliestDeadline) flags.earliestDeadline = *deadline;
            if (*deadline < now + cSnoozeMargin) flags.snoozeable = false;
        }
        if (action.preview) flags.canPreview = true;
    }
    return flags;
}

ActionRequestDialogLabels MakeActionRequestDialogLabels() {
    ActionRequestDialogLabels labels;
    labels.actionRequest = LocalizedStrings::ActionRequestTitle();
    labels.takeAllActions = LocalizedStrings::TakeAllActions();
    labels.actionDetails = LocalizedStrings::ActionHistoryTitle();
    labels.snoozeCaption = LocalizedStrings::SnoozeCaption();
    labels.cancelActions = ControlLiteral("Cancel Actions");
    labels.takeActions = ControlLiteral("Take Actions");
    labels.snooze = ControlLiteral("Snooze");
    labels.actionListCaption =
        ControlLiteral("Title") + ControlLiteral("  --  ") + ControlLiteral("Deadline");
    return labels;
}

ActionRequestDialogModel::ActionRequestDialogModel(const std::vector<ActionRequest>& actions,
                                                   UIClock clock)
    : actions_(actions), clock_(std::move(clock)) {}

void ActionRequestDialogModel::Created(TimeInterval remindInterval, bool allowSnooze) {
    remindInterval_ = remindInterval;
    allowSnooze_ = allowSnooze;
    flags_.snoozeable = allowSnooze;
    enabled_ = true;
}

bool ActionRequestDialogModel::Select(int line) {
    if (!enabled_) return false;
    postponeIndex_ = line;
    return true;
}

std::optional<std::uint64_t> ActionRequestDialogModel::SelectedLineID() const {
    if (postponeIndex_ < 0 || static_cast<std::size_t>(postponeIndex_) >= list_.ids.size())
        return std::nullopt;
    return list_.ids[static_cast<std::size_t>(postponeIndex_)];
}

const ActionRequest& ActionRequestDialogModel::GetSelectedAction() const {
    if (const auto id = SelectedLineID())
        for (const ActionRequest& action : actions_)
            if (action.id == *id) return action;
    throw NoSelectedAction();
}

ActionRequestDialogView ActionRequestDialogModel::Refresh() {
    ActionRequestDialogView view;
    list_ = PostponeListLines(actions_);
    // The selection keeps its position: it follows to the line now there, and goes when the
    // list is shorter.
    if (postponeIndex_ != -1 && static_cast<unsigned>(postponeIndex_) >= list_.lines.size())
        postponeIndex_ = -1;
    view.list = list_;
    view.selectedLine = postponeIndex_;
    view.takeLabel = ControlLiteral("Take Action");
    view.cancelLabel = ControlLiteral("Cancel Action");

    if (actions_.empty()) {
        view.snoozeLabel = ControlLiteral("Close");
        view.snoozeSensitive = true;
        view.title = CountTitle(list_.lines.size());
        return view;
    }

    view.snoozeLabel = ControlLiteral("Snooze");
    view.takeAllSensitive = true;
    const Instant now = clock_();
    flags_ = RecalculateState(actions_, SelectedLineID(), allowSnooze_, now);
    view.detailsMapped = flags_.canPreview;
    if (flags_.singleSelection) {
        const ActionRequest& action = GetSelectedAction();
        view.title = Local(action.title.Ref());
        const AutoUString<UTF8> summary = ActionSummary(action, clock_);
        view.description = Local(Translated(U8("{actionDescription}\n\n{actionSummary}"),
                                            action.shortDescription.Ref(), summary));
        view.detailsSensitive = action.preview.operator bool();
    } else {
        view.takeLabel = ControlLiteral("Take Actions");
        view.cancelLabel = ControlLiteral("Cancel Actions");
        view.title = CountTitle(list_.lines.size());
        ActionRequestStore store(clock_);
        store.UpdateActions(actions_);
        std::set<std::uint64_t> ids;
        for (const ActionRequest& action : actions_)
            ids.insert(action.id);
        view.description = Local(ActionSummary(ids, store, true, clock_));
    }
    view.takeSensitive = !flags_.noSelection;
    view.snoozeSensitive = flags_.snoozeable;
    view.snoozeChoicesSensitive = flags_.snoozeable;
    view.cancelSensitive = flags_.cancellable && !flags_.noSelection;
    if (flags_.snoozeable) {
        snoozeItems_ = SnoozeItems(flags_.hasDeadline);
        snoozeIndex_ = PreselectedSnoozeIndex(snoozeItems_, remindInterval_);
        view.rebuildSnoozeChoices = true;
        for (const SnoozeItem& item : snoozeItems_)
            view.snoozeLines.push_back(Local(EncodingCast<UStringRef<UTF8>>(item.text)));
    }
    view.snoozeIndex = snoozeIndex_;
    return view;
}

void ActionRequestDialogModel::QueueTakeAll(UICommandQueue& queue) const {
    queue.QueueCommand(UICommandType::TakeAllActions);
}

bool ActionRequestDialogModel::QueueForSelection(UICommandQueue& queue, UICommandType type) const {
    const auto id = SelectedLineID();
    if (!id) return false;
    queue.QueueCommand(type, *id);
    return true;
}

bool ActionRequestDialogModel::QueueSnooze(UICommandQueue& queue) const {
    bool hide = actions_.empty();
    if (snoozeIndex_ != -1 && static_cast<std::size_t>(snoozeIndex_) < snoozeItems_.size()) {
        const auto seconds =
            static_cast<std::uint64_t>(flags_.earliestDeadline.Microseconds() / 1000000);
        queue.QueueCommand(UICommandType::SnoozeActions, 0,
                           snoozeItems_[static_cast<std::size_t>(snoozeIndex_)].minutes, seconds);
        hide = true;
    }
    return hide;
}

DialogPosition CenteredPosition(int screenWidth, int screenHeight, int width, int height) {
    return DialogPosition{static_cast<std::int16_t>((screenWidth - width) / 2),
                          static_cast<std::int16_t>((screenHeight - height) / 2)};
}

ButtonRowLayout LayOutButtonRow(int descriptionWidth, int border, int takeWidth, int cancelWidth,
                                int detailsWidth, int takeAllWidth, int snoozeWidth) {
    ButtonRowLayout layout{};
    layout.width = descriptionWidth;
    layout.widened =
        descriptionWidth < takeAllWidth + cancelWidth + detailsWidth + takeWidth + 20 * border;
    if (layout.widened)
        layout.width = takeAllWidth + takeWidth + cancelWidth + detailsWidth + 20 * border;
    const int w = layout.width;
    layout.take = w + border - takeWidth;
    layout.cancel = w - cancelWidth - takeWidth - 5 * border;
    layout.details = w - cancelWidth - detailsWidth - takeWidth - 11 * border;
    layout.snooze = w + border - snoozeWidth;
    return layout;
}
