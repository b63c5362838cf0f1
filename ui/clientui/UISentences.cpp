// The sentences: one table of the 23 combinations of saving, restart or shutdown and deadline,
// each with its wording for one action, for the selected actions and for all pending actions
// (with the empty text for none of them, 24 sentences for one action and 47 for several). Each
// wording is translated once, at the first use of its kind, and kept.
#include "ui/clientui/UISentences.h"

#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/formatted/UnixFormattedNumber.h"
#include "ui/clientui/UITexts.h"

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Change { neither, restart, shutdown };
enum class DeadlinePart { none, within, now, automatic };

struct SentenceRow {
    bool save;
    Change change;
    DeadlinePart deadline;
    const char* oneAction;
    const char* selectedActions;
    const char* pendingActions;
};

using enum Change;
using enum DeadlinePart;

// clang-format off
constexpr std::array<SentenceRow, 24> cSentences{{
    {false, neither, none, "", "", ""},
    {true, neither, none,
     "You should save your work before taking this action.",
     "You should save your work before taking the selected actions.",
     "You should save your work before taking these actions."},
    {false, neither, within,
     "You must take this action within {DeadlineText}.",
     "There is at least one selected action you must take within {DeadlineText}.",
     "There is at least one action you must take within {DeadlineText}."},
    {true, neither, within,
     "You should save your work before taking this action.  You must take this action within {DeadlineText}.",
     "You should save your work before taking the selected actions.  There is at least one selected action you must take within {DeadlineText}.",
     "You should save your work before taking these actions.  There is at least one action you must take within {DeadlineText}."},
    {false, restart, none,
     "This action will require a system restart.",
     "The selected actions will require a system restart when they are complete.",
     "The pending actions will require a system restart when they are complete."},
    {true, restart, none,
     "You should save your work before taking this action, as it will require a system restart.",
     "You should save your work before taking the selected actions, as they will require a system restart when they are complete.",
     "You should save your work before taking these actions, as they will require a system restart when they are complete."},
    {false, restart, within,
     "This action will require a system restart.  You must take this action within {DeadlineText}.",
     "The selected actions will require a system restart when they are complete.  There is at least one selected action you must take within {DeadlineText}.",
     "The pending actions will require a system restart when they are complete.  There is at least one action you must take within {DeadlineText}."},
    {true, restart, within,
     "You should save your work before taking this action, as it will require a system restart.  You must take this action within {DeadlineText}.",
     "You should save your work before taking the selected actions, as they will require a system restart when they are complete.  There is at least one selected action you must take within {DeadlineText}.",
     "You should save your work before taking these actions, as they will require a system restart when they are complete.  There is at least one action you must take within {DeadlineText}."},
    {false, shutdown, none,
     "This action will require a system shutdown.",
     "The selected actions will require a system shutdown when they are complete.",
     "The pending actions will require a system shutdown when they are complete."},
    {true, shutdown, none,
     "You should save your work before taking this action, as it will require a system shutdown.",
     "You should save your work before taking the selected actions, as they will require a system shutdown when they are complete.",
     "You should save your work before taking these actions, as they will require a system shutdown when they are complete."},
    {false, shutdown, within,
     "This action will require a system shutdown.  You must take this action within {DeadlineText}.",
     "The selected actions will require a system shutdown when they are complete.  There is at least one selected action you must take within {DeadlineText}.",
     "The pending actions will require a system shutdown when they are complete.  There is at least one action you must take within {DeadlineText}."},
    {true, shutdown, within,
     "You should save your work before taking this action, as it will require a system shutdown.  You must take this action within {DeadlineText}.",
     "You should save your work before taking the selected actions, as they will require a system shutdown when they are complete.  There is at least one selected action you must take within {DeadlineText}.",
     "You should save your work before taking these actions, as they will require a system shutdown when they are complete.  There is at least one action you must take within {DeadlineText}."},
    {false, neither, now,
     "You must take this action now.",
     "There is at least one selected action you must take now.",
     "There is at least one action you must take now."},
    {true, neither, now,
     "You should save your work before taking this action.  You must take this action now.",
     "You should save your work before taking the selected actions.  There is at least one selected action you must take now.",
     "You should save your work before taking these actions.  There is at least one action you must take now."},
    {false, restart, now,
     "This action will require a system restart.  You must take this action now.",
     "The selected actions will require a system restart when they are complete.  There is at least one selected action you must take now.",
     "The pending actions will require a system restart when they are complete.  There is at least one action you must take now."},
    {true, restart, now,
     "You should save your work before taking this action, as it will require a system restart.  You must take this action now.",
     "You should save your work before taking the selected actions, as they will require a system restart when they are complete.  There is at least one selected action you must take now.",
     "You should save your work before taking these actions, as they will require a system restart when they are complete.  There is at least one action you must take now."},
    {false, shutdown, now,
     "This action will require a system shutdown.  You must take this action now.",
     "The selected actions will require a system shutdown when they are complete.  There is at least one selected action you must take now.",
     "The pending actions will require a system shutdown when they are complete.  There is at least one action you must take now."},
    {true, shutdown, now,
     "You should save your work before taking this action, as it will require a system shutdown.  You must take this action now.",
     "You should save your work before taking the selected actions, as they will require a system shutdown when they are complete.  There is at least one selected action you must take now.",
     "You should save your work before taking these actions, as they will require a system shutdown when they are complete.  There is at least one action you must take now."},
    {false, neither, automatic,
     "This action will run automatically in {DeadlineText}.",
     "At least one of the selected actions will run automatically in {DeadlineText}.",
     "At least one of these actions will run automatically in {DeadlineText}."},
    {true, neither, automatic,
     "You should save your work before taking this action.  This action will run automatically in {DeadlineText}.",
     "You should save your work before taking the selected actions.  At least one of the selected actions will run automatically in {DeadlineText}.",
     "You should save your work before taking these actions.  At least one of these actions will run automatically in {DeadlineText}."},
    {false, restart, automatic,
     "This action will require a system restart.  This action will run automatically in {DeadlineText}.",
     "The selected actions will require a system restart when they are complete.  At least one of the selected actions will run automatically in {DeadlineText}.",
     "The pending actions will require a system restart when they are complete.  At least one of these actions will run automatically in {DeadlineText}."},
    {true, restart, automatic,
     "You should save your work before taking this action, as it will require a system restart.  This action will run automatically in {DeadlineText}.",
     "You should save your work before taking the selected actions, as they will require a system restart when they are complete.  At least one of the selected actions will run automatically in {DeadlineText}.",
     "You should save your work before taking these actions, as they will require a system restart when they are complete.  At least one of these actions will run automatically in {DeadlineText}."},
    {false, shutdown, automatic,
     "This action will require a system shutdown.  This action will run automatically in {DeadlineText}.",
     "The selected actions will require a system shutdown when they are complete.  At least one of the selected actions will run automatically in {DeadlineText}.",
     "The pending actions will require a system shutdown when they are complete.  At least one of these actions will run automatically in {DeadlineText}."},
    {true, shutdown, automatic,
     "You should save your work before taking this action, as it will require a system shutdown.  This action will run automatically in {DeadlineText}.",
     "You should save your work before taking the selected actions, as they will require a system shutdown when they are complete.  At least one of the selected actions will run automatically in {DeadlineText}.",
     "You should save your work before taking these actions, as they will require a system shutdown when they are complete.  At least one of these actions will run automatically in {DeadlineText}."},
}};
// clang-format on

constexpr char cDeadlinePlaceholder[] = "{DeadlineText}";

// One wording with the format that replaced it when its kind was first used.
struct SentenceEntry {
    std::string english;
    std::string format;
    bool hasDeadlineText = false;
};

SentenceEntry Entry(const char* english) {
    const UStringRef<UTF8> key = EncodingCast<UStringRef<UTF8>>(english);
    return SentenceEntry{english, EncodingCast<std::string>(UFormat(key, key).effectiveFormat),
                         std::string_view(english).find(cDeadlinePlaceholder) !=
                             std::string_view::npos};
}

// The 24 sentences about one action, row by row.
const std::vector<SentenceEntry>& SingleActionSummaries() {
    static const std::vector<SentenceEntry> entries = [] {
        std::vector<SentenceEntry> made;
        for (const SentenceRow& row : cSentences)
            made.push_back(Entry(row.oneAction));
        return made;
    }();
    return entries;
}

// The 47 sentences about several actions: the empty one, then the rows about the selected
// actions, then those about all pending actions.
const std::vector<SentenceEntry>& MultiActionSummaries() {
    static const std::vector<SentenceEntry> entries = [] {
        std::vector<SentenceEntry> made{Entry("")};
        for (std::size_t i = 1; i < cSentences.size(); ++i)
            made.push_back(Entry(cSentences[i].selectedActions));
        for (std::size_t i = 1; i < cSentences.size(); ++i)
            made.push_back(Entry(cSentences[i].pendingActions));
        return made;
    }();
    return entries;
}

// The row of a combination.
std::size_t RowOf(bool save, Change change, DeadlinePart deadline) {
    for (std::size_t i = 0; i < cSentences.size(); ++i) {
        const SentenceRow& row = cSentences[i];
        if (row.save == save && row.change == change && row.deadline == deadline) return i;
    }
    return 0;
}

DeadlinePart DeadlinePartOf(const NullOr<Instant>& deadline, bool forceRun, Instant present) {
    if (!deadline) return none;
    if (forceRun) return automatic;
    return *deadline < present + TimeInterval::Minute() * 5 ? now : within;
}

AutoUString<UTF8> Render(const SentenceEntry& entry, const NullOr<Instant>& deadline, bool forceRun,
                         const UIClock& clock) {
    const UStringRef<UTF8> key = EncodingCast<UStringRef<UTF8>>(entry.english);
    const UStringRef<UTF8> format = EncodingCast<UStringRef<UTF8>>(entry.format);
    if (!entry.hasDeadlineText || !deadline)
        return MakeUString(FormattedString<0>(key, format, {}));
    const AutoUString<UTF8> left = FormattedDeadline(*deadline, clock(), forceRun, false);
    return MakeUString(FormattedString<1>(key, format, {left.Ref()}));
}

AutoUString<UTF8> Number(std::int64_t count) {
    return UnixPlatform::FormattedNumber(static_cast<unsigned long long>(count));
}

// "1 {unit}" for one, else the plural format with the count.
AutoUString<UTF8> Counted(std::int64_t count, const UStringRef<UTF8>& one,
                          const UStringRef<UTF8>& many) {
    if (count == 1) return Translated(one);
    const AutoUString<UTF8> digits = Number(count);
    return Translated(many, digits);
}

AutoUString<UTF8> MinutesAndSeconds(std::int64_t minutes, std::int64_t seconds) {
    const AutoUString<UTF8> m = Number(minutes);
    const AutoUString<UTF8> s = Number(seconds);
    if (minutes == 0) return Counted(seconds, U8("1 second"), U8("{seconds} seconds"));
    if (minutes == 1)
        return seconds == 1 ? Translated(U8("1 minute, 1 second"))
                            : Translated(U8("1 minute, {seconds} seconds"), s);
    return seconds == 1 ? Translated(U8("{minutes} minutes, 1 second"), m)
                        : Translated(U8("{minutes} minutes, {seconds} seconds"), m, s);
}

} // namespace

AutoUString<UTF8> ActionSummary(const ActionRequest& action, const UIClock& now) {
    const Change change = action.restart ? restart : action.shutdown ? shutdown : neither;
    const NullOr<Instant> deadline = action.Deadline();
    const std::size_t row =
        RowOf(action.requestSave, change, DeadlinePartOf(deadline, action.forceRun, now()));
    return Render(SingleActionSummaries()[row], deadline, action.forceRun, now);
}

AutoUString<UTF8> ActionSummary(const std::set<std::uint64_t>& ids, const ActionRequestStore& store,
                                bool allPending, const UIClock& now) {
    bool save = false;
    bool anyRestart = false;
    bool anyShutdown = false;
    NullOr<Instant> earliest;
    bool earliestForced = false;
    for (const std::uint64_t id : ids) {
        const ActionRequest& action = store.GetAction(id);
        save = save || action.requestSave;
        anyRestart = anyRestart || action.restart;
        anyShutdown = anyShutdown || action.shutdown;
        const NullOr<Instant> deadline = action.Deadline();
        // Strictly earlier only: of equal deadlines the first in ID order speaks.
        if (deadline && (!earliest || *deadline < *earliest)) {
            earliest = deadline;
            earliestForced = action.forceRun;
        }
    }
    const Change change = anyShutdown ? shutdown : anyRestart ? restart : neither;
    const std::size_t row = RowOf(save, change, DeadlinePartOf(earliest, earliestForced, now()));
    const std::size_t entry = row == 0 ? 0 : allPending ? row + cSentences.size() - 1 : row;
    return Render(MultiActionSummaries()[entry], earliest, earliestForced, now);
}

AutoUString<UTF8> FormattedDeadline(Instant deadline, Instant present, bool withSeconds,
                                    bool fromNow) {
    return FormattedDeadline(deadline - present, withSeconds, fromNow);
}

AutoUString<UTF8> FormattedDeadline(TimeInterval remaining, bool withSeconds, bool fromNow) {
    constexpr std::int64_t second = 1000000;
    constexpr std::int64_t minute = 60 * second;
    constexpr std::int64_t hour = 60 * minute;
    constexpr std::int64_t day = 24 * hour;
    const std::int64_t r = remaining.Microseconds();
    if (r < 0) {
        if (!withSeconds) return Translated(U8("Overdue"));
        return Translated(fromNow ? U8("Running...") : U8("0 seconds"));
    }
    AutoUString<UTF8> counted;
    if (r > day) {
        counted = Counted(r / day + (r % day > 12 * hour ? 1 : 0), U8("1 day"), U8("{days} days"));
    } else if (r > hour) {
        counted =
            Counted(r / hour + (r % hour > 30 * minute ? 1 : 0), U8("1 hour"), U8("{hours} hours"));
    } else if (r > 5 * minute) {
        const AutoUString<UTF8> minutes = Number(r / minute);
        counted = Translated(U8("{minutes} minutes"), minutes);
    } else if (!withSeconds) {
        return Translated(U8("Now"));
    } else {
        counted = MinutesAndSeconds(r / minute, r % minute / second);
    }
    if (!fromNow) return counted;
    return Translated(U8("{time} from now"), counted);
}
